#pragma once

#include <cmath>
#include <cstdlib>
#include <optional>

// The run that vortelline-vst3-process and vortelline-clap-process both
// play: the same test signal, in the same blocks, through the same series
// of settings. Their outputs can so be compared bit for bit, between the
// two formats and between platforms.
namespace ProcessingSeries
{
constexpr double defaultSampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSetting = 94; // about one second each at 48 kHz
constexpr int numChannels = 2;

// A parameter, named as the plug-in publishes it, and a text as a user
// types it: each format reads the text with the plug-in's own conversion,
// so the texts mean the same setting to both.
struct Setting
{
    const char* parameter;
    const char* text;
};

// Applied in turn, each from the first sample of its blocks, so that every
// parameter moves, including jumps while the oscillator and the delay line
// are running, and the bypass comes and goes with a change made meanwhile.
constexpr Setting settings[] {
    { "Rate", "0.09" },
    { "Rate", "1.5" },
    { "Color", "1" },
    { "Phaser Depth", "600" },
    { "Chorus Depth", "0.036" },
    { "Bypass", "1" },
    { "Rate", "0.05" },
    { "Bypass", "0" },
    { "Color", "0" },
};

// The optional SAMPLE_RATE argument: a positive number of hertz.
inline std::optional<double> parseSampleRate (const char* text)
{
    char* end = nullptr;
    const auto rate = std::strtod (text, &end);

    if (end == text || *end != '\0' || ! std::isfinite (rate) || rate <= 0.0)
        return std::nullopt;

    return rate;
}
} // namespace ProcessingSeries
