// Runs a fixed test signal through a VST3 bundle, with a fixed series of
// parameter settings, and writes the output as raw 32-bit float stereo
// (interleaved, little-endian). Built for Linux and for Windows, so that the
// two platforms' bundles can be compared sample for sample.
//
// Usage: vortelline-vst3-process BUNDLE OUTPUT.raw

#include "Vst3Plugin.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32 blockSize = 512;
constexpr int32 blocksPerSetting = 94; // about one second each
constexpr int numChannels = 2;

struct Setting
{
    ParamID id;
    ParamValue normalised;
};

// Applied in turn, one second apart, so that every parameter moves, including
// jumps while the oscillator and the delay line are running.
constexpr Setting settings[] {
    { 2626, 0.2044 },  // Rate at its default
    { 2626, 0.6 },     // Rate
    { 66825, 1.0 },    // Color on
    { 2548, 0.3 },     // Phaser Depth
    { 2145, 0.9 },     // Chorus Depth
    { 2626, 0.05 },    // Rate, slow
    { 66825, 0.0 },    // Color off
};

// Noise from an integer generator plus a sawtooth: only IEEE additions,
// multiplications and conversions, so every platform produces the same bits.
class TestSignal
{
public:
    float next (int channel)
    {
        state[channel] = state[channel] * 1664525u + 1013904223u;
        const auto noise = (float) ((int32_t) (state[channel] >> 8) - (1 << 23)) / (float) (1 << 23);

        phase[channel] += phaseIncrement[channel];
        if (phase[channel] >= 1.0f)
            phase[channel] -= 1.0f;

        return 0.2f * noise + 0.3f * (2.0f * phase[channel] - 1.0f);
    }

private:
    uint32_t state[numChannels] { 1u, 2u };
    float phase[numChannels] {};
    const float phaseIncrement[numChannels] { 0.0123f, 0.0071f };
};

bool processAllSettings (Vst3Plugin& plugin, std::ofstream& output)
{
    TestSignal signal;
    Vst3Plugin::Channels input (numChannels, std::vector<float> (blockSize));
    Vst3Plugin::Channels processed (numChannels, std::vector<float> (blockSize));
    std::vector<float> interleaved ((size_t) (numChannels * blockSize));

    for (const auto& setting : settings)
    {
        plugin.controller().setParamNormalized (setting.id, setting.normalised);

        for (int block = 0; block < blocksPerSetting; ++block)
        {
            for (int32 i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    input[(size_t) channel][(size_t) i] = signal.next (channel);

            if (plugin.processBlock (input, processed, blockSize) != kResultOk)
                return false;

            for (int32 i = 0; i < blockSize; ++i)
                for (int channel = 0; channel < numChannels; ++channel)
                    interleaved[(size_t) (i * numChannels + channel)] = processed[(size_t) channel][(size_t) i];

            output.write (reinterpret_cast<const char*> (interleaved.data()),
                          (std::streamsize) (interleaved.size() * sizeof (float)));
        }
    }

    return (bool) output;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-vst3-process BUNDLE OUTPUT.raw\n";
        return 2;
    }

    std::string error;
    const auto loaded = Vst3Plugin::createFromBundle (argv[1], error);
    auto& plugin = loaded.plugin;
    if (plugin == nullptr)
    {
        std::cerr << "cannot create the plug-in: " << error << '\n';
        return 1;
    }

    std::ofstream output (argv[2], std::ios::binary);
    if (! output)
    {
        std::cerr << "cannot write " << argv[2] << '\n';
        return 1;
    }

    if (! plugin->startProcessing (sampleRate, blockSize))
    {
        std::cerr << "the plug-in refused the processing setup\n";
        return 1;
    }

    const auto processed = processAllSettings (*plugin, output);
    plugin->stopProcessing();

    if (! processed)
    {
        std::cerr << "processing or writing failed\n";
        return 1;
    }

    return 0;
}
