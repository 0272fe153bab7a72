/*
 * Gathers a running peak and one sum of squares per channel in add, which describe turns into
 * levels without changing them. Blocks must not have more channels than the constructor was given.
 */
#include "LevelMeter.h"

#include <cmath>

LevelMeter::LevelMeter (int numChannels)
    : sumsOfSquares ((size_t) numChannels, 0.0)
{
}

void LevelMeter::add (const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        peak = juce::jmax (peak, block.getMagnitude (channel, 0, block.getNumSamples()));

        // Squared in single precision and summed in double, sample by sample,
        // as AudioBuffer::getRMSLevel does over a whole buffer.
        auto& sum = sumsOfSquares[(size_t) channel];
        const auto* samples = block.getReadPointer (channel);

        for (int i = 0; i < block.getNumSamples(); ++i)
            sum += samples[i] * samples[i];
    }

    numFrames += block.getNumSamples();
}

juce::String LevelMeter::describe() const
{
    double sumOfChannelSquares = 0.0;

    for (const auto sum : sumsOfSquares)
    {
        // Frames are counted once for all channels, so each sum is divided by its own channel's
        // length.
        const auto rms = numFrames > 0 ? (float) std::sqrt (sum / (double) numFrames) : 0.0f;
        sumOfChannelSquares += (double) rms * rms;
    }

    // Channels at RMS 0.5 and 0 give sqrt (0.25 / 2), about 0.354 or -9.0 dBFS.
    const auto rms = (float) std::sqrt (sumOfChannelSquares / juce::jmax ((size_t) 1, sumsOfSquares.size()));
    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS, RMS "
         + juce::String (juce::Decibels::gainToDecibels (rms), 1) + " dBFS";
}
