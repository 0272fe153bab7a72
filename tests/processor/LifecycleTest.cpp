#include "support/AllocationCounter.h"
#include "support/ParameterHelpers.h"

#include <gtest/gtest.h>

namespace
{
void processNoise (VortellineAudioProcessor& processor, int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> block (2, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}
} // namespace

TEST (Lifecycle, DelayLineIsSizedForTheBlockPlusFiftyMilliseconds)
{
    struct Case { double sampleRate; int blockSize; int expectedLength; };
    const Case cases[] {
        { 44100.0, 512, 2717 },
        { 48000.0, 512, 2912 },
        { 22050.0, 512, 1614 },
        { 96000.0, 1024, 5824 },
    };

    for (const auto& c : cases)
    {
        VortellineAudioProcessor processor;
        processor.prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_EQ (processor.getChorus().getDelayLength(), c.expectedLength) << c.sampleRate;
    }
}

TEST (Lifecycle, PreparingAgainWithTheSameSizesAllocatesNothing)
{
    VortellineAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const AllocationCounter allocations;
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (Lifecycle, LargerBlockSizeEnlargesTheBuffers)
{
    VortellineAudioProcessor processor;
    juce::Random random (1);
    processor.prepareToPlay (48000.0, 256);
    processNoise (processor, 256, random);

    {
        const AllocationCounter allocations;
        processor.prepareToPlay (48000.0, 2048);
        if (AllocationCounter::countsMalloc())
        {
            EXPECT_GT (allocations.count(), 0u);
        }
    }

    processNoise (processor, 2048, random);
    EXPECT_EQ (processor.getChorus().getDelayLength(), 2048 + 2400);
}

TEST (Lifecycle, ReleaseEmptiesTheDelayLineAndPrepareRestoresIt)
{
    VortellineAudioProcessor processor;
    juce::Random random (2);
    processor.prepareToPlay (44100.0, 128);
    processNoise (processor, 100, random);
    const auto phaseBeforeRelease = processor.getLfo().getPhase();

    processor.releaseResources();
    EXPECT_EQ (processor.getChorus().getDelayLength(), 0);

    processor.prepareToPlay (44100.0, 128);
    EXPECT_EQ (processor.getChorus().getDelayLength(), 128 + 2205);
    EXPECT_EQ (processor.getLfo().getPhase(), phaseBeforeRelease);

    processNoise (processor, 128, random);
    EXPECT_GT (processor.getLfo().getPhase(), phaseBeforeRelease);
}

TEST (Lifecycle, ShorterLineWrapsTheWritePositionIntoIt)
{
    VortellineAudioProcessor processor;
    juce::Random random (3);
    processor.prepareToPlay (96000.0, 1024);

    for (int block = 0; block < 5; ++block)
        processNoise (processor, 1024, random);

    const auto before = processor.getChorus().getWriteIndex();
    ASSERT_GE (before, 2717);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.getChorus().getWriteIndex(), before % 2717);

    processNoise (processor, 512, random);
    EXPECT_LT (processor.getChorus().getWriteIndex(), 2717);
}
