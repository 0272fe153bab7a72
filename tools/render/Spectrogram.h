#pragma once

#include "StagedFile.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

// Draws a spectrogram of each channel, left above right, time to the right
// and frequency upward on a logarithmic axis, as the audio passes: each
// column is drawn as soon as the frames around its moment have arrived, so
// only one transform's worth of audio is kept. Writes it as a PNG.
class Spectrogram
{
public:
    // numFrames is the length of the whole stream, which sets the time axis.
    Spectrogram (int numChannels, double sampleRate, juce::int64 numFrames);

    // The stream's next frames, in order.
    void add (const juce::AudioBuffer<float>& block);

    bool writeTo (StagedFile& file, juce::String& error) const;

private:
    juce::int64 centreOf (int column) const;
    juce::int64 lastFrameNeededBy (int column) const;
    juce::int64 framesBeforeNextColumn() const;
    void remember (const juce::AudioBuffer<float>& block, int offset, int length);
    void drawReadyColumns();
    void drawColumn (int channel, int column);
    void drawLabel (int channel);

    const int numChannels;
    const double sampleRate;
    const juce::int64 numFrames;
    juce::int64 framesSeen = 0;
    int nextColumn = 0;

    juce::AudioBuffer<float> recentFrames;
    std::vector<float> transformed;
    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    juce::Image image;
};
