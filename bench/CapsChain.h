#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <ladspa.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The free phaser and chorus a Linux user would reach for instead: Debian's
// "caps" LADSPA suite, PhaserII followed by ChorusI, one pair per channel,
// loaded from the installed caps.so as a LADSPA host loads it.
//
// Their controls, set as close to the plug-in's defaults as they allow:
//  - PhaserII: rate 0 (its slowest sweep; the plug-in's default, 0.09 Hz,
//    sits at the bottom of its own range), lfo 0 (its default shape),
//    depth 1 (the full sweep, as Phaser Depth's default 2000 Hz is the
//    plug-in's full sweep), spread at its default, resonance 0 (Color off);
//  - ChorusI: t 2.5 ms and width 2.5 ms (the plug-in's delay sweeps 0 to
//    Chorus Depth's default 5 ms, around 2.5 ms), rate 0.09 Hz, blend and
//    feedforward 0.6 (dry and wet, each scaled by 0.6 as the plug-in's
//    blends are), feedback 0.
class CapsChain
{
public:
    // Nothing, with error set, when caps.so or its plug-ins cannot be loaded.
    static std::unique_ptr<CapsChain> load (double sampleRate, int maxBlockSize, std::string& error);
    ~CapsChain();

    void process (juce::AudioBuffer<float>& block);

private:
    struct Instance
    {
        const LADSPA_Descriptor* descriptor = nullptr;
        LADSPA_Handle handle = nullptr;
        std::vector<LADSPA_Data> controls;
    };

    CapsChain (void* library, int maxBlockSize);

    static std::optional<Instance> instantiate (const LADSPA_Descriptor& descriptor, double sampleRate,
                                                const std::vector<std::pair<std::string, float>>& settings, std::string& error);
    static void connectAudio (Instance& instance, const float* input, float* output);

    void* library;
    std::array<Instance, 2> phasers;
    std::array<Instance, 2> choruses;
    std::vector<float> between;
};
