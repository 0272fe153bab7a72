/*
 * Checks the chorus delay stage sample by sample: line length, whole and fractional delays,
 * wrapping of the write position, and what prepare and release keep or clear. Each test prepares a
 * stage, feeds it ramps whose values tell which input came out, and processes them in place with a
 * constant delay per block. The stage carries its line, write index and last outputs from one call
 * to the next, so the order and length of the runs decide what a later read finds.
 */
#include "engine/ChorusStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 16;

// Audio that is processed in place, together with the delay in seconds for each of its samples.
struct Run
{
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<double> modulation;
};

// Sample i of a channel is startValue + i + 100 times the channel: from 1, channel 1 holds 103 at
// i = 2. Such whole numbers are exact in a float, which allows comparison without a tolerance. The
// modulation has two channels even when the audio is mono.
Run rampRun (int numChannels, int numSamples, double delaySeconds, float startValue)
{
    Run run { juce::AudioBuffer<float> (numChannels, numSamples), juce::AudioBuffer<double> (2, numSamples) };
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            run.block.setSample (channel, i, startValue + (float) i + 100.0f * (float) channel);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (run.modulation.getWritePointer (channel), delaySeconds, numSamples);
    return run;
}

void process (ChorusStage& chorus, Run& run)
{
    chorus.process (run.block, run.modulation);
}

double delayOfSamples (double samples)
{
    return samples / sampleRate;
}
} // namespace

TEST (ChorusStage, LineLengthCoversTheBlockAndFiftyMilliseconds)
{
    struct Case { double sampleRate; int length; };

    // The length is 0.05 times the rate plus the block size, with the fraction cut off: 2205 + 512
    // = 2717 at 44100, and 1102.5 + 512 = 1614.5, so 1614, at 22050.
    for (const auto& c : { Case { 44100.0, 2717 }, Case { 48000.0, 2912 }, Case { 22050.0, 1614 } })
    {
        ChorusStage chorus;
        chorus.prepare (c.sampleRate, 512);
        EXPECT_EQ (chorus.getDelayLength(), c.length) << c.sampleRate;
    }
}

TEST (ChorusStage, ZeroDelayPassesTheInputThrough)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    auto run = rampRun (2, blockSize, 0.0, 1.0f);
    // Copied first, because process overwrites the block.
    const auto input = run.block;

    process (chorus, run);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (run.block.getSample (channel, i), input.getSample (channel, i));
    EXPECT_EQ (chorus.getLastOutput (0), input.getSample (0, blockSize - 1));
}

TEST (ChorusStage, OneSampleDelayReturnsThePreviousInputAlsoAcrossTheWrap)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    const auto length = chorus.getDelayLength();

    // Run up to the end of the line so that the next sample is written at 0.
    auto fill = rampRun (2, length - 1, delayOfSamples (1.0), 1.0f);
    process (chorus, fill);
    EXPECT_EQ (fill.block.getSample (0, 0), 0.0f) << "the line starts silent";
    for (int i = 1; i < length - 1; ++i)
        ASSERT_EQ (fill.block.getSample (0, i), 1.0f + (float) (i - 1)) << i;

    auto last = rampRun (2, 1, delayOfSamples (1.0), 5000.0f);
    process (chorus, last);
    ASSERT_EQ (chorus.getWriteIndex(), 0);

    auto wrapped = rampRun (2, 1, delayOfSamples (1.0), 7000.0f);
    process (chorus, wrapped);
    EXPECT_EQ (wrapped.block.getSample (0, 0), 5000.0f);
    EXPECT_EQ (wrapped.block.getSample (1, 0), 5100.0f);
}

TEST (ChorusStage, HalfSampleDelayInterpolatesWithTheAllpass)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);

    auto first = rampRun (1, 3, delayOfSamples (0.5), 1.0f);
    first.block.setSample (0, 0, 2.0f);
    first.block.setSample (0, 1, 5.0f);
    first.block.setSample (0, 2, 3.0f);
    process (chorus, first);

    // Half a sample behind w reads the pair w - 1 and w with f = 0.5 and
    // eta = 1/3, also at w = 0, where w - 1 is the line's last index (still
    // silent here).
    const double third = 0.5 / 1.5;
    // In numbers: y0 = 2/3, y1 = (5 - 0.667)/3 + 2 = 3.444 and y2 = (3 - 3.444)/3 + 5 = 4.852.
    // Each output enters the next as a float, and the casts matter because the results are
    // compared exactly.
    const float y0 = (float) (third * (double) (2.0f - 0.0f) + 0.0);
    const float y1 = (float) (third * (double) (5.0f - y0) + 2.0);
    const float y2 = (float) (third * (double) (3.0f - y1) + 5.0);
    EXPECT_EQ (first.block.getSample (0, 0), y0);
    EXPECT_EQ (first.block.getSample (0, 1), y1);
    EXPECT_EQ (first.block.getSample (0, 2), y2);
}

TEST (ChorusStage, HalfSampleDelayAtTheStartOfTheLineReadsThePreviousInput)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    const auto length = chorus.getDelayLength();

    // Exactly one line length brings the write index back to 0, with the last input, 2416, in the
    // line's last place.
    auto fill = rampRun (1, length, 0.0, 1.0f);
    const auto previousInput = fill.block.getSample (0, length - 1);
    process (chorus, fill);
    ASSERT_EQ (chorus.getWriteIndex(), 0);
    const auto previousOutput = chorus.getLastOutput (0);

    auto next = rampRun (1, 1, delayOfSamples (0.5), 0.0f);
    next.block.setSample (0, 0, -4.0f);
    process (chorus, next);

    const double third = 0.5 / 1.5;
    // Zero delay made the last output 2416 as well, so this is (-4 - 2416)/3 + 2416, about 1609.3.
    // A read that failed to wrap backwards would miss the second term.
    const auto expected = (float) (third * (double) (-4.0f - previousOutput) + (double) previousInput);
    EXPECT_EQ (next.block.getSample (0, 0), expected);
}

// The pair of samples read must move on by exactly one per sample, also while
// the delay reaches back past the start of the line: the output of a steady
// fractional delay may not depend on where the line wraps (a longer line
// wraps later). Positions are computed from the write index, so they may
// round differently in their last bits, but no more.
TEST (ChorusStage, SteadyDelayGivesTheSameOutputWhereverTheLineWraps)
{
    constexpr int numSamples = 6000;

    // 2399.9 samples is just under the 50 ms that the line is built for.
    for (const auto delaySamples : { 0.25, 0.5, 1.75, 37.3, 2399.9 })
    {
        SCOPED_TRACE (delaySamples);
        ChorusStage shortLine, longLine;
        shortLine.prepare (sampleRate, blockSize);
        // This line is 2400 + 24000 = 26400 long, so 6000 samples never wrap it, while the short
        // one of 2416 wraps twice.
        longLine.prepare (sampleRate, 4 * numSamples);

        auto a = rampRun (2, numSamples, delayOfSamples (delaySamples), 0.0f);
        // A fixed seed makes the noise the same on each run.
        juce::Random random (5);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                a.block.setSample (channel, i, random.nextFloat() - 0.5f);
        // Copied before processing, so that both stages get the same input and delay.
        auto b = a;

        process (shortLine, a);
        process (longLine, b);
        // The short line's index ends at 6000 - 2 * 2416 = 1168.
        ASSERT_LT (shortLine.getWriteIndex(), numSamples) << "the short line wrapped";

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_NEAR (a.block.getSample (channel, i), b.block.getSample (channel, i), 1.0e-5f)
                    << "channel " << channel << ", sample " << i;
    }
}

TEST (ChorusStage, MonoBlockAdvancesTheIndexAndLeavesChannelOneAlone)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);

    auto stereo = rampRun (2, 4, delayOfSamples (2.0), 1.0f);
    process (chorus, stereo);
    const auto channelOneOutput = chorus.getLastOutput (1);

    auto mono = rampRun (1, 5, delayOfSamples (2.0), 50.0f);
    process (chorus, mono);

    // 4 + 5 = 9: both channels share one write index, and a mono block moves it although channel 1
    // is not processed.
    EXPECT_EQ (chorus.getWriteIndex(), 9);
    EXPECT_EQ (chorus.getLastOutput (1), channelOneOutput);
}

TEST (ChorusStage, ZeroLengthBlockKeepsTheWriteIndex)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    auto some = rampRun (2, 7, 0.001, 1.0f);
    process (chorus, some);

    auto empty = rampRun (2, 0, 0.001, 1.0f);
    process (chorus, empty);
    EXPECT_EQ (chorus.getWriteIndex(), 7);
}

TEST (ChorusStage, PreparingAgainReusesZeroesAndKeepsPosition)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    auto some = rampRun (2, 10, delayOfSamples (3.0), 1.0f);
    process (chorus, some);
    const auto lastOutput = chorus.getLastOutput (0);

    {
        // Scoped so that only the second prepare is counted; with the same rate and block size it
        // has to reuse the memory it has.
        const AllocationCounter allocations;
        chorus.prepare (sampleRate, blockSize);
        EXPECT_EQ (allocations.count(), 0u);
    }

    EXPECT_EQ (chorus.getWriteIndex(), 10);
    EXPECT_EQ (chorus.getLastOutput (0), lastOutput);

    // Three samples behind index 10 is index 7, which held 8 before the second prepare.
    auto silentRead = rampRun (2, 1, delayOfSamples (3.0), 0.0f);
    process (chorus, silentRead);
    EXPECT_EQ (silentRead.block.getSample (0, 0), 0.0f) << "the line was zeroed";
}

TEST (ChorusStage, ShorterLineWrapsTheWriteIndex)
{
    ChorusStage chorus;
    // At this rate the line is 4800 + 1024 = 5824 long, so 4000 samples do not wrap it.
    chorus.prepare (96000.0, 1024);
    auto some = rampRun (2, 4000, 0.01, 1.0f);
    process (chorus, some);
    ASSERT_EQ (chorus.getWriteIndex(), 4000);

    chorus.prepare (22050.0, 512);
    // The old index lies outside the new line of 1614 and is folded into it: 4000 - 2 * 1614 =
    // 772.
    EXPECT_EQ (chorus.getWriteIndex(), 4000 % 1614);
}

TEST (ChorusStage, ReleaseEmptiesTheLine)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    chorus.release();
    EXPECT_EQ (chorus.getDelayLength(), 0);
}

TEST (ChorusStage, RecoversFromNonFiniteInputWithinOneLineLength)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    const auto length = chorus.getDelayLength();

    // A 40 ms delay is 1920 samples, so the bad values go into the line and are met again by later
    // reads.
    auto bad = rampRun (2, blockSize, 0.04, 1.0f);
    bad.block.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    bad.block.setSample (1, 4, std::numeric_limits<float>::infinity());
    process (chorus, bad);

    int lastNonFinite = -1;
    for (int sample = 0; sample < 3 * length; sample += blockSize)
    {
        // The delay swings between 0 and 40 ms, so the reads sweep over the places where the bad
        // samples lie.
        auto good = rampRun (2, blockSize, 0.04 * (0.5 + 0.5 * std::sin (sample * 0.001)), 0.25f);
        process (chorus, good);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (good.block.getSample (channel, i)))
                    lastNonFinite = sample + i;
    }

    // A bad sample stays in the line until it is overwritten one length later. Each output also
    // depends on the one before, so a bad output that was fed back would last beyond that; running
    // for three lengths would show it.
    EXPECT_LT (lastNonFinite, length);
}

TEST (ChorusStage, LineOfNoLengthLeavesTheWritePositionAtTheStart)
{
    ChorusStage chorus;
    chorus.prepare (sampleRate, blockSize);
    auto run = rampRun (2, blockSize, 0.0, 1.0f);
    process (chorus, run);
    ASSERT_EQ (chorus.getWriteIndex(), blockSize);

    // 5 * 0.05 + 0 is 0.25, which is cut to a length of 0. The old index of 16 cannot be folded
    // into that by a remainder, so it has to become 0.
    chorus.prepare (5.0, 0);
    EXPECT_EQ (chorus.getDelayLength(), 0);
    EXPECT_EQ (chorus.getWriteIndex(), 0);
}
