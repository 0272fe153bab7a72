#include "Spectrogram.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int imageWidth = 1200;
constexpr int channelHeight = 300;
constexpr int labelHeight = 24;
constexpr double lowestFrequency = 30.0;
constexpr float floorDecibels = -100.0f;

juce::Colour heat (float level)
{
    // Dark blue through purple and orange to pale yellow.
    const auto t = juce::jlimit (0.0f, 1.0f, level);
    const juce::Colour stops[] { juce::Colour (0xff05040c), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                 juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
    const auto scaled = t * (float) (std::size (stops) - 1);
    const auto index = juce::jmin ((int) scaled, (int) std::size (stops) - 2);
    return stops[index].interpolatedWith (stops[index + 1], scaled - (float) index);
}

void drawChannel (juce::Graphics& g, const float* samples, int numSamples, double sampleRate, juce::Rectangle<int> area)
{
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann);
    std::vector<float> frame (2 * fftSize);
    const auto nyquist = sampleRate / 2.0;
    const auto logRange = std::log (nyquist / lowestFrequency);

    for (int column = 0; column < area.getWidth(); ++column)
    {
        const auto centre = (int) ((double) column / area.getWidth() * numSamples);
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < fftSize; ++i)
        {
            const auto index = centre - fftSize / 2 + i;
            if (index >= 0 && index < numSamples)
                frame[(size_t) i] = samples[index];
        }

        window.multiplyWithWindowingTable (frame.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (int row = 0; row < area.getHeight(); ++row)
        {
            const auto fraction = 1.0 - (double) row / area.getHeight();
            const auto frequency = lowestFrequency * std::exp (fraction * logRange);
            const auto bin = juce::jlimit (0, fftSize / 2, (int) (frequency / sampleRate * fftSize));
            const auto magnitude = frame[(size_t) bin] / (fftSize / 4.0f);
            const auto decibels = juce::Decibels::gainToDecibels (magnitude, floorDecibels);
            g.setColour (heat (1.0f - decibels / floorDecibels));
            g.fillRect (area.getX() + column, area.getY() + row, 1, 1);
        }
    }
}
} // namespace

bool Spectrogram::write (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, juce::String& error)
{
    const auto numChannels = audio.getNumChannels();
    juce::Image image (juce::Image::RGB, imageWidth, numChannels * (channelHeight + labelHeight), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto top = channel * (channelHeight + labelHeight);
        g.setColour (juce::Colours::white);
        g.setFont (juce::FontOptions (15.0f));
        const auto name = numChannels == 1 ? juce::String ("mono") : channel == 0 ? juce::String ("left") : juce::String ("right");
        g.drawText (name + ", " + juce::String (lowestFrequency, 0) + " Hz to " + juce::String (sampleRate / 2000.0, 1)
                        + " kHz (log), " + juce::String (audio.getNumSamples() / sampleRate, 2) + " s",
                    8, top, imageWidth - 16, labelHeight, juce::Justification::centredLeft);
        drawChannel (g, audio.getReadPointer (channel), audio.getNumSamples(), sampleRate,
                     { 0, top + labelHeight, imageWidth, channelHeight });
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        error = "cannot write the spectrogram " + file.getFullPathName();
        return false;
    }

    return true;
}
