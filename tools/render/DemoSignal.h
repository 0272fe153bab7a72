#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A few seconds of stereo material that shows off a phaser and a chorus:
// strummed guitar-like chords, then bursts of noise.
class DemoSignal
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double lengthSeconds = 8.0;

    static juce::AudioBuffer<float> render();

private:
    static void addPluckedString (juce::AudioBuffer<float>& buffer, double frequency, int start, float level, juce::Random& random);
    static void addNoiseBurst (juce::AudioBuffer<float>& buffer, int start, int length, float level, juce::Random& random);
};
