#include "processor/ParameterIds.h"
#include "support/ParameterHelpers.h"
#include "support/ReferenceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockSize = 128;

struct Change
{
    const char* id;
    float value;
};

// Block sizes, and the parameter changes that arrive before each block.
const int blockSizes[] { 128, 64, 1, 100, 128, 37, 0, 128, 128, 90, 128, 5, 128, 128, 77, 128, 128, 128, 128, 128 };
const std::multimap<int, Change> changesBeforeBlock {
    { 2, { "RT", 3.0f } },
    { 4, { "PD", 500.0f } },
    { 5, { "CLR", 1.0f } },
    { 7, { "CD", 0.02f } },
    { 10, { "RT", 0.5f } },
    { 10, { "PD", 1500.0f } },
    { 12, { "CLR", 0.0f } },
    { 14, { "CD", 0.035f } },
    { 16, { "RT", 8.0f } },
    { 16, { "CLR", 1.0f } },
};

float inputSample (int channel, int index)
{
    const auto t = (double) index / sampleRate;
    const auto tone = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * t)
                    + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t);
    const auto click = (index % 701) == 0 ? 0.5 : 0.0;
    return (float) (tone + click);
}

void applyToReference (ReferenceChain& reference, VortellineAudioProcessor& processor, const Change& change)
{
    const auto value = (double) plainValueOf (processor, change.id);
    const juce::String id (change.id);

    if (id == rateParamId)
        reference.setRate (value);
    else if (id == phaserDepthParamId)
        reference.setPhaserDepth (value);
    else if (id == chorusDepthParamId)
        reference.setChorusDepth (value);
    else
        reference.setColor (value >= 0.5);
}
} // namespace

TEST (EndToEnd, BlockPathMatchesTheFormulasSampleForSample)
{
    for (const int numChannels : { 2, 1 })
    {
        SCOPED_TRACE (numChannels == 2 ? "stereo" : "mono");
        VortellineAudioProcessor processor;
        processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, maxBlockSize);
        processor.prepareToPlay (sampleRate, maxBlockSize);
        ReferenceChain reference (sampleRate, maxBlockSize);

        int position = 0;
        int blockIndex = 0;

        for (const auto numSamples : blockSizes)
        {
            const auto [first, last] = changesBeforeBlock.equal_range (blockIndex);
            for (auto it = first; it != last; ++it)
            {
                setPlainValue (processor, it->second.id, it->second.value);
                applyToReference (reference, processor, it->second);
            }

            juce::AudioBuffer<float> block (numChannels, numSamples);
            std::vector<std::vector<float>> expected ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    block.setSample (channel, i, expected[(size_t) channel][(size_t) i] = inputSample (channel, position + i));

            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
            reference.process (expected, numSamples);

            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_EQ (block.getSample (channel, i), expected[(size_t) channel][(size_t) i])
                        << "block " << blockIndex << ", channel " << channel << ", sample " << i;

            position += numSamples;
            ++blockIndex;
        }
    }
}
