#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Peak and RMS level of a stream of blocks, the same figures the whole
// signal in one buffer would give, kept in a few numbers.
class LevelMeter
{
public:
    explicit LevelMeter (int numChannels);

    void add (const juce::AudioBuffer<float>& block);

    // "peak -3.1 dBFS, RMS -12.4 dBFS": the highest sample over all
    // channels, and the RMS of the channels' RMS levels.
    juce::String describe() const;

private:
    float peak = 0.0f;
    std::vector<double> sumsOfSquares;
    juce::int64 numFrames = 0;
};
