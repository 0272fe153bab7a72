#include "DryWetStage.h"

DryWetStage::DryWetStage (float gainAfterBlend) noexcept
    : outputGain (gainAfterBlend)
{
}

void DryWetStage::prepare (int samplesPerBlock)
{
    dryBuffer.setSize (maxChannels, samplesPerBlock);
    dryBuffer.clear();
}

void DryWetStage::clearDry() noexcept
{
    dryBuffer.clear();
}

// The block must fit the two channels and the sample count given to prepare, as nothing is resized
// here.
void DryWetStage::captureDry (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        dryBuffer.copyFrom (channel, 0, block, channel, 0, numSamples);
}

void DryWetStage::mixBack (juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        block.addFrom (channel, 0, dryBuffer, channel, 0, numSamples);

    block.applyGain (0, numSamples, outputGain);
}
