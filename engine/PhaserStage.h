#pragma once

#include "AllpassSection.h"
#include "StereoLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Four swept first-order all-pass sections per channel; writes only the wet
// signal. "Color" feeds 0.8 of the chain's previous output back into its input.
class PhaserStage
{
public:
    PhaserStage() noexcept;

    void prepare (double sampleRate);

    // Silences every section and the feedback path, as in a stage never
    // run; the sample rate and the Color switch stay.
    void clearState() noexcept;

    // modulation[c][i] is the upward sweep of every section's break
    // frequency, in Hz, for block channel c and sample i.
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation, int numSamples) noexcept;

    void setColorEnabled (bool enabled) noexcept { colorEnabled.store (enabled, std::memory_order_relaxed); }
    bool isColorEnabled() const noexcept { return colorEnabled.load (std::memory_order_relaxed); }

    static double warpedAngleFor (double modulationHz, double baseFrequency, double inverseSampleRate) noexcept;
    static float coefficientFor (double modulationHz, double baseFrequency, double inverseSampleRate) noexcept;

private:
    static constexpr int numSections = 4;
    static constexpr int maxChannels = 2;
    static constexpr double feedbackGain = 0.8;

    template <bool withFeedback>
    void processEachChannel (float* const* audio, const double* const* sweep, int numChannels, int numSamples) noexcept;

   #if VORTELLINE_STEREO_LANES
    static constexpr int chunkLength = 64;

    template <bool withFeedback>
    void processStereo (float* const* audio, const double* const* sweep, int numSamples) noexcept;
    template <bool withFeedback>
    void processStereoChunk (float* const* audio, int start, int length) noexcept;
    void findChunkCoefficients (const double* const* sweep, int start, int length) noexcept;
    __m128 runStereoChain (__m128 input, int chunkIndex) noexcept;
   #endif

    float runChain (float input, int channel, double modulationHz) noexcept;
    void forgetChannelState (int channel) noexcept;
    void findSharedCoefficients() noexcept;

    std::array<AllpassSection, numSections> sections;
    std::array<bool, numSections> reusesPreviousCoefficient {};
    juce::AudioBuffer<float> feedbackBuffer;
    double inverseSampleRate = 1.0;
    std::atomic<bool> colorEnabled { false };

   #if VORTELLINE_STEREO_LANES
    // Left and right side by side, for each sample of the stretch in hand.
    float chunkCoefficients[numSections][StereoLanes::lanes * chunkLength] {};
   #endif
};
