#pragma once

#include "StereoLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A circular delay line read behind the write position by a swept delay,
// with first-order all-pass interpolation; writes only the wet signal.
class ChorusStage
{
public:
    void prepare (double newSampleRate, int samplesPerBlock);
    void release();

    // Silences the line and the interpolator and writes from the line's
    // start again, as in a stage never run; the line keeps its length.
    void clearState() noexcept;

    // modulation[c][i] is the delay in seconds for block channel c and
    // sample i, between 0 and the longest delay the line is sized for.
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation) noexcept;

    int getDelayLength() const noexcept { return delayLength; }
    int getWriteIndex() const noexcept { return writeIndex; }
    float getLastOutput (int channel) const noexcept { return lastOutput[channel]; }

private:
    static constexpr int maxChannels = 2;

    void processEachChannel (float* const* audio, float* const* line, const double* const* delays,
                             int numChannels, int lastModulationChannel, int numSamples) noexcept;
   #if VORTELLINE_STEREO_LANES
    void processStereo (float* const* audio, float* const* line, const double* const* delays, int numSamples) noexcept;
    __m128 readInterpolatedStereo (float* const* line, __m128d delaySeconds, __m128 previousOutput) const noexcept;
    static __m128d floorOf (__m128d position) noexcept;
   #endif

    float readInterpolated (const float* line, int channel, double delaySeconds) noexcept;
    int wrapForward (int index) const noexcept;

    juce::AudioBuffer<float> delayBuffer;
    double sampleRate = 1.0;
    double maxDelaySeconds = 0.05;
    int delayLength = 0;
    int writeIndex = 0;
    float lastOutput[maxChannels] {};
};
