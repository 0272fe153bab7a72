#include "ChorusStage.h"

#include <cmath>

void ChorusStage::prepare (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    delayLength = samplesPerBlock + juce::roundToInt (sampleRate * maxDelaySeconds);
    delayBuffer.setSize (maxChannels, delayLength);
    delayBuffer.clear();

    // A shorter line than before (lower rate or smaller blocks) must not leave
    // the write position outside it; wrapping keeps the position's phase
    // relative to the line as close as it can be. A line of no length (no
    // block and a rate under 10 Hz) has no position to keep.
    writeIndex = delayLength > 0 ? writeIndex % delayLength : 0;
}

void ChorusStage::release()
{
    delayBuffer.setSize (0, 0);
    delayLength = 0;
}

void ChorusStage::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& modulation) noexcept
{
    auto* const* audio = block.getArrayOfWritePointers();
    auto* const* line = delayBuffer.getArrayOfWritePointers();
    auto* const* delays = modulation.getArrayOfWritePointers();
    const auto numChannels = block.getNumChannels();
    const auto lastModulationChannel = modulation.getNumChannels() - 1;

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            line[channel][writeIndex] = audio[channel][i];
            const auto delay = delays[juce::jmin (channel, lastModulationChannel)][i];
            audio[channel][i] = readInterpolated (line[channel], channel, delay);
        }

        writeIndex = wrapForward (writeIndex + 1);
    }
}

// The remainder modulo delayLength of an index in [0, 2 * delayLength),
// without a division: the delay never exceeds the line, so every index the
// stage computes lies in that range.
int ChorusStage::wrapForward (int index) const noexcept
{
    return index >= delayLength ? index - delayLength : index;
}

float ChorusStage::readInterpolated (const float* line, int channel, double delaySeconds) noexcept
{
    const auto position = (double) writeIndex - delaySeconds * sampleRate;
    const auto whole = (int) position;
    const auto index = wrapForward (whole + delayLength);
    const auto fraction = position - (double) whole;
    const auto eta = fraction / (2.0 - fraction);
    const float difference = line[wrapForward (index + 1)] - lastOutput[channel];
    auto y = (float) (eta * (double) difference + (double) line[index]);

    // A non-finite sample from upstream must not stay in the interpolator
    // once it has left the line; finite input never gets here.
    if (! std::isfinite (y))
        lastOutput[channel] = 0.0f;
    else
        lastOutput[channel] = y;

    return y;
}
