#include "PhaserStage.h"

#include <cmath>

namespace
{
// The coefficient formula uses pi rounded to single precision.
constexpr double piAsFloat = (double) juce::MathConstants<float>::pi;
constexpr double baseFrequencies[] { 25.0, 25.0, 50.0, 50.0 };

// At very low sample rates (below about 4.1 kHz) the swept break frequency
// can reach half the sample rate, where the tangent has its pole and the
// section turns unstable. The frequency is held at this fraction of the
// sample rate instead. At every rate from 22.05 kHz up the sweep never comes
// near it, so the coefficients there are untouched.
constexpr double highestBreakFrequencyRatio = 0.45;
constexpr double highestWarpedAngle = highestBreakFrequencyRatio * piAsFloat;
} // namespace

PhaserStage::PhaserStage() noexcept
{
    for (size_t k = 0; k < sections.size(); ++k)
        sections[k].baseFrequency = baseFrequencies[k];

    findSharedCoefficients();
}

// Sections with the same break frequency and sample rate get the same
// coefficient for a given sweep: one tangent per distinct frequency.
void PhaserStage::findSharedCoefficients() noexcept
{
    reusesPreviousCoefficient[0] = false;

    for (size_t k = 1; k < sections.size(); ++k)
        reusesPreviousCoefficient[k] = juce::exactlyEqual (sections[k].baseFrequency, sections[k - 1].baseFrequency)
                                    && juce::exactlyEqual (sections[k].inverseSampleRate, sections[k - 1].inverseSampleRate);
}

void PhaserStage::prepare (double sampleRate)
{
    inverseSampleRate = 1.0 / sampleRate;
    feedbackBuffer.setSize (maxChannels, 1);
    feedbackBuffer.clear();

    for (auto& section : sections)
        section.inverseSampleRate = inverseSampleRate;

    findSharedCoefficients();
}

float PhaserStage::coefficientFor (double modulationHz, double baseFrequency, double sectionInverseSampleRate) noexcept
{
    const auto warped = ((modulationHz + baseFrequency) * piAsFloat) * sectionInverseSampleRate;
    const auto t = std::tan (juce::jmin (warped, highestWarpedAngle));
    return (float) ((t - 1.0) / (t + 1.0));
}

void PhaserStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation, int numSamples) noexcept
{
    auto* const* audio = block.getArrayOfWritePointers();
    auto* const* sweep = modulation.getArrayOfWritePointers();
    const auto numChannels = block.getNumChannels();
    const auto feedbackActive = isColorEnabled();
    auto* const* feedback = feedbackActive ? feedbackBuffer.getArrayOfWritePointers() : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto x = audio[channel][i];

            if (feedbackActive)
                x = (float) ((double) feedback[channel][0] * feedbackGain + (double) x);

            const auto y = runChain (x, channel, (double) (float) sweep[channel][i]);

            if (feedbackActive)
                feedback[channel][0] = y;

            // A non-finite sample from upstream would otherwise stay in the
            // recursions for good; finite input never gets here.
            if (! std::isfinite (y))
                forgetChannelState (channel);

            audio[channel][i] = y;
        }
    }
}

float PhaserStage::runChain (float input, int channel, double modulationHz) noexcept
{
    float coefficient = 0.0f;
    auto s = input;

    for (size_t k = 0; k < sections.size(); ++k)
    {
        auto& section = sections[k];

        if (! reusesPreviousCoefficient[k])
            coefficient = coefficientFor (modulationHz, section.baseFrequency, section.inverseSampleRate);

        const auto y = (coefficient * s + section.lastInput[channel]) - coefficient * section.lastOutput[channel];
        section.lastInput[channel] = s;
        section.lastOutput[channel] = y;
        s = y;
    }

    return s;
}

void PhaserStage::forgetChannelState (int channel) noexcept
{
    for (auto& section : sections)
    {
        section.lastInput[channel] = 0.0f;
        section.lastOutput[channel] = 0.0f;
    }

    if (feedbackBuffer.getNumSamples() > 0)
        feedbackBuffer.setSample (channel, 0, 0.0f);
}
