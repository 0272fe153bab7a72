#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Draws a spectrogram of each channel, left above right, time to the right
// and frequency upward on a logarithmic axis, and writes it as a PNG.
class Spectrogram
{
public:
    static bool write (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, juce::String& error);
};
