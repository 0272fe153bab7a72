/*
 * Draws test noise from the caller's generator and checks blocks, giving up at the first sample or
 * channel that breaks the rule, so an empty block counts as finite.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

// White noise in [-1, 1) on every channel of the block.
inline void fillNoise (juce::AudioBuffer<float>& block, juce::Random& random)
{
    // nextFloat() lies in [0, 1), so 0.75 becomes 0.5.
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
}

inline bool allFinite (const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (channel, i)))
                return false;

    return true;
}

// Bit for bit, channel by channel.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    // The sizes match by now, so neither read runs past its channel; 0.0 and -0.0 count as
    // different.
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
