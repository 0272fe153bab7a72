#include "ModulationDepth.h"

#include <cmath>

ModulationDepth::ModulationDepth (double initialPhaserDepth, double initialChorusDepth) noexcept
    : phaserDepth (initialPhaserDepth),
      chorusDepth (initialChorusDepth)
{
}

void ModulationDepth::prepare (double sampleRate) noexcept
{
    phaserDepth.reset ((int) std::floor (sampleRate * phaserRampSeconds));
    chorusDepth.reset ((int) std::floor (sampleRate * chorusRampSeconds));
}

void ModulationDepth::skipToTargets() noexcept
{
    phaserDepth.setCurrentAndTargetValue (phaserDepth.getTargetValue());
    chorusDepth.setCurrentAndTargetValue (chorusDepth.getTargetValue());
}

void ModulationDepth::shape (juce::AudioBuffer<double>& modulation, int numSamples, std::string_view stageKey) noexcept
{
    auto* const depth = stageKey == phaserKey ? &phaserDepth : stageKey == chorusKey ? &chorusDepth : nullptr;

    // Channel by channel rather than offset and halving for all channels
    // first: the smoother steps only while scaling, so its steps fall on the
    // same samples in the same order.
    for (int channel = 0; channel < modulation.getNumChannels(); ++channel)
    {
        auto* samples = modulation.getWritePointer (channel);
        const auto scaled = depth != nullptr && channel < depthChannels;

        if (scaled && ! depth->isSmoothing())
        {
            mapToUnitRangeAndScale (samples, numSamples, depth->getTargetValue());
            continue;
        }

        mapToUnitRange (samples, numSamples);

        if (scaled)
            depth->applyGain (samples, numSamples);
    }
}

void ModulationDepth::mapToUnitRange (double* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = (samples[i] + triangleOffset) * halving;
}

// One pass instead of three, with the same three roundings per sample.
void ModulationDepth::mapToUnitRangeAndScale (double* samples, int numSamples, double depth) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = ((samples[i] + triangleOffset) * halving) * depth;
}
