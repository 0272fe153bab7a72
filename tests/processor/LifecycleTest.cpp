/*
 * Takes the processor through preparing, releasing and preparing again, with usual, extreme and
 * unusable host setups. Tests look at the delay line's length, write position and the oscillator's
 * phase through the probe, count allocations around single calls, and play noise to see that
 * sound, or silence, follows. State kept from one preparation to the next matters here, so several
 * tests reuse one processor.
 */
#include "processor/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/BlockHelpers.h"
#include "support/ParameterHelpers.h"
#include "support/VortellineAudioProcessorProbe.h"
#include "processor/SupportedSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{
// The generator is taken by reference and moves on, so successive calls play different noise;
// generators with equal seeds give equal blocks.
juce::AudioBuffer<float> processNoise (VortellineAudioProcessor& processor, int numSamples, juce::Random& random)
{
    juce::AudioBuffer<float> block (2, numSamples);
    fillNoise (block, random);

    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block;
}
} // namespace

TEST (Lifecycle, DelayLineIsSizedForTheBlockPlusFiftyMilliseconds)
{
    struct Case { double sampleRate; int blockSize; int expectedLength; };
    // The length is the block size plus 5 % of the rate: 512 + 2205 = 2717 at 44100 Hz. At 22050
    // Hz the 1102.5 samples count as 1102, which gives 1614.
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
        EXPECT_EQ (VortellineAudioProcessorProbe::chorus (processor).getDelayLength(), c.expectedLength) << c.sampleRate;
    }
}

TEST (Lifecycle, PreparingAgainWithTheSameSizesAllocatesNothing)
{
    VortellineAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Created after the first preparation, whose allocations are expected and must not be counted.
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
        // Where malloc is not counted, a total of 0 proves nothing, so growth is asserted just
        // where it can be seen.
        if (AllocationCounter::countsMalloc())
        {
            EXPECT_GT (allocations.count(), 0u);
        }
    }

    processNoise (processor, 2048, random);
    EXPECT_EQ (VortellineAudioProcessorProbe::chorus (processor).getDelayLength(), 2048 + 2400);
}

TEST (Lifecycle, ReleaseEmptiesTheDelayLineAndPrepareRestoresIt)
{
    VortellineAudioProcessor processor;
    juce::Random random (2);
    processor.prepareToPlay (44100.0, 128);
    processNoise (processor, 100, random);
    const auto phaseBeforeRelease = VortellineAudioProcessorProbe::lfo (processor).getPhase();

    processor.releaseResources();
    EXPECT_EQ (VortellineAudioProcessorProbe::chorus (processor).getDelayLength(), 0);

    processor.prepareToPlay (44100.0, 128);
    EXPECT_EQ (VortellineAudioProcessorProbe::chorus (processor).getDelayLength(), 128 + 2205);
    // Releasing drops the delay line but not the sweep's position, which goes on from where it
    // stood.
    EXPECT_EQ (VortellineAudioProcessorProbe::lfo (processor).getPhase(), phaseBeforeRelease);

    processNoise (processor, 128, random);
    // Holds as long as the phase does not wrap within these 128 samples, about 3 ms.
    EXPECT_GT (VortellineAudioProcessorProbe::lfo (processor).getPhase(), phaseBeforeRelease);
}

TEST (Lifecycle, ShorterLineWrapsTheWritePositionIntoIt)
{
    VortellineAudioProcessor processor;
    juce::Random random (3);
    processor.prepareToPlay (96000.0, 1024);

    // 5 * 1024 = 5120 samples go into a line of 5824. Counted from index 0, the write position
    // ends at 5120, outside the shorter line prepared below, where it becomes 5120 % 2717 = 2403.
    for (int block = 0; block < 5; ++block)
        processNoise (processor, 1024, random);

    const auto before = VortellineAudioProcessorProbe::chorus (processor).getWriteIndex();
    ASSERT_GE (before, 2717);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (VortellineAudioProcessorProbe::chorus (processor).getWriteIndex(), before % 2717);

    // Starting from 2403, these 512 samples also run over the end of the new line, so the wrap
    // during processing is covered too.
    processNoise (processor, 512, random);
    EXPECT_LT (VortellineAudioProcessorProbe::chorus (processor).getWriteIndex(), 2717);
}

// Below about 4.1 kHz the widest phaser sweep reaches half the sample rate;
// below 10 Hz the chorus has less than a sample of look-back. A host that
// runs there still gets finite output of a sane level.
TEST (Lifecycle, VeryLowSampleRatesGiveFiniteBoundedOutput)
{
    constexpr int blockSize = 64;
    constexpr float loudestExpected = 8.0f;

    for (const auto lowRate : { 4100.0, 4000.0, 2000.0, 1000.0, 100.0, 9.0, 1.0 })
    {
        SCOPED_TRACE (lowRate);
        VortellineAudioProcessor processor;
        setPlainValue (processor, "RT", 8.0f);
        setPlainValue (processor, "CD", 0.04f);
        setPlainValue (processor, "CLR", 1.0f);
        processor.prepareToPlay (lowRate, blockSize);
        juce::Random random (4);

        // 12800 samples give an unstable filter or feedback time to grow beyond the bound.
        for (int block = 0; block < 200; ++block)
        {
            const auto output = processNoise (processor, blockSize, random);
            ASSERT_TRUE (allFinite (output)) << "block " << block;
            ASSERT_LT (output.getMagnitude (0, blockSize), loudestExpected) << "block " << block;
        }
    }
}

TEST (Lifecycle, UnusableHostSetupGivesSilenceUntilPreparedAgain)
{
    struct Case { const char* name; double sampleRate; int blockSize; };
    // Several entries sit just past a limit. With the block size near INT_MAX, the 50 ms at
    // 3072000 Hz add 153600 samples, and the sum no longer fits an int.
    const Case cases[] {
        { "rate of zero", 0.0, 512 },
        { "negative rate", -48000.0, 512 },
        { "NaN rate", std::numeric_limits<double>::quiet_NaN(), 512 },
        { "infinite rate", std::numeric_limits<double>::infinity(), 512 },
        { "blocks of no samples", 48000.0, 0 },
        { "negative block size", 48000.0, -512 },
        { "rate under 10 Hz and no samples", 5.0, 0 },
        { "rate above the highest", 3072001.0, 512 },
        { "block size past the largest", 48000.0, SupportedSetup::largestBlockSize + 1 },
        { "block size near INT_MAX at the highest rate", 3072000.0, std::numeric_limits<int>::max() - 1000 },
        { "block size of INT_MAX", 48000.0, std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VortellineAudioProcessor processor;
        juce::Random random (5);
        // Starts from a working setup, so the silence below comes from the refused one and not
        // from a processor that was never prepared.
        processor.prepareToPlay (48000.0, 512);
        ASSERT_GT (processNoise (processor, 512, random).getMagnitude (0, 512), 0.0f);

        processor.prepareToPlay (c.sampleRate, c.blockSize);
        EXPECT_EQ (processNoise (processor, 512, random).getMagnitude (0, 512), 0.0f);

        // The same instance must sound again, so a refused setup may leave no lasting mark.
        processor.prepareToPlay (48000.0, 512);
        const auto recovered = processNoise (processor, 512, random);
        EXPECT_TRUE (allFinite (recovered));
        EXPECT_GT (recovered.getMagnitude (0, 512), 0.0f);
    }
}

// A host that hands over its settings after preparing, before the first
// block (LV2 hosts set their control ports then), gets them at once when it
// asks: the same sound as settings there before preparing, and nothing
// allocated. Without asking, they glide from the defaults as any change does.
TEST (Lifecycle, SettingsTakenAtOnceSoundAsIfTheyWereThereWhenPreparing)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const std::pair<const juce::String*, float> settings[] {
        { &rateParamId, 3.1f }, { &phaserDepthParamId, 900.0f }, { &chorusDepthParamId, 0.017f }, { &colorParamId, 1.0f }
    };
    const auto setAll = [&] (VortellineAudioProcessor& processor)
    {
        for (const auto& [id, value] : settings)
            setPlainValue (processor, *id, value);
    };

    VortellineAudioProcessor setBefore, takenAtOnce, gliding;
    setAll (setBefore);

    for (auto* processor : { &setBefore, &takenAtOnce, &gliding })
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    // Comes after preparing, unlike setAll (setBefore), and that order is what the test is about.
    setAll (takenAtOnce);
    setAll (gliding);
    {
        const AllocationCounter allocations;
        takenAtOnce.takeSettingsAtOnce();
        EXPECT_EQ (allocations.count(), 0u);
    }

    // One generator for each processor, equally seeded, so that all three play the same noise.
    juce::Random first (3), second (3), third (3);
    const auto expected = processNoise (setBefore, blockSize, first);
    EXPECT_TRUE (sameSamples (processNoise (takenAtOnce, blockSize, second), expected));
    // Shows that the call matters: without it the same settings give a different first block.
    EXPECT_FALSE (sameSamples (processNoise (gliding, blockSize, third), expected));
}
