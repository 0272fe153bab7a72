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

void ModulationDepth::shape (juce::AudioBuffer<double>& modulation, int numSamples, std::string_view stageKey) noexcept
{
    for (int channel = 0; channel < modulation.getNumChannels(); ++channel)
    {
        auto* samples = modulation.getWritePointer (channel);
        juce::FloatVectorOperations::add (samples, 1.0, numSamples);
        juce::FloatVectorOperations::multiply (samples, 0.5, numSamples);
    }

    if (stageKey == phaserKey)
        applyDepth (phaserDepth, modulation, numSamples);
    else if (stageKey == chorusKey)
        applyDepth (chorusDepth, modulation, numSamples);
}

void ModulationDepth::applyDepth (LinearSmoother& smoother, juce::AudioBuffer<double>& modulation, int numSamples) noexcept
{
    smoother.applyGain (modulation.getWritePointer (0), numSamples);
    smoother.applyGain (modulation.getWritePointer (1), numSamples);
}
