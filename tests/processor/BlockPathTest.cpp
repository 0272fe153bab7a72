/*
 * Sends blocks through the processor and checks the samples that come back. Expected values come
 * either from arithmetic on known phaser outputs or from a second processor that gets the same
 * seeded noise by another route, such as split blocks or extra empty ones. Processing overwrites
 * the block, so a test that needs its input again copies it or regenerates it from the seed. The
 * last test renders seconds of noise under a timed list of parameter changes and compares renders
 * that were prepared with different block sizes.
 */
#include "processor/ParameterIds.h"
#include "support/LastBitDifferences.h"
#include "support/ParameterHelpers.h"
#include "support/VortellineAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 32;

// Phaser outputs for a unit impulse at 48 kHz with the sweep at rest.
constexpr float phaserFirstOutput = 0.9805563688278198f;
// At index 1 the impulse is over and the input is 0, so these values are what the phaser still
// gives out from its memory of the first sample.
constexpr float phaserSecondOutputColorOff = -0.038506925106048584f;
constexpr float phaserSecondOutputColorOn = 0.7306857109069824f;

// The weights add up to 1.2, so equal wet and dry signals come out 1.2 times as loud. Sum first,
// then scale, in float: the results are compared with EXPECT_EQ, where another order could change
// the last bit.
float blend (float wet, float dry)
{
    return (wet + dry) * 0.6f;
}

// With both depths at 0 the chorus reads the sample it has just written, so
// its wet signal equals its dry one.
float throughChain (float phaserWet, float input)
{
    // For the first impulse sample this gives (0.98056 + 1) * 0.6 = 1.18833, and the second blend
    // makes 1.42600 of it.
    const auto afterPhaser = blend (phaserWet, input);
    return blend (afterPhaser, afterPhaser);
}

juce::AudioBuffer<float> impulse (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    // A newly sized AudioBuffer holds indeterminate samples, so the zeros after the impulse have
    // to be written.
    block.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        block.setSample (channel, 0, 1.0f);

    return block;
}

// Values lie in [-0.5, 0.5). The same seed and shape repeat the same block. Channels are drawn one
// after the other, so the second channel's values also depend on numSamples.
juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (channel, i, random.nextFloat() - 0.5f);

    return block;
}

void process (VortellineAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// Compares exactly, without tolerance. The shapes are asserted first, as the loop takes its limits
// from `a` alone. A failed ASSERT leaves just this helper, and the calling test goes on.
void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}
} // namespace

// The second sample has a dry input of 0, so it shows the phaser's memory alone: -0.03851 * 0.6 *
// 1.2 = -0.02772 with Color off, and 0.73069 * 0.72 = 0.52609 with it on.
TEST (BlockPath, PhaserThenBlendThenChorusThenBlend)
{
    struct Case { bool color; float secondPhaserOutput; };

    for (const auto& c : { Case { false, phaserSecondOutputColorOff }, Case { true, phaserSecondOutputColorOn } })
    {
        SCOPED_TRACE (c.color ? "Color on" : "Color off");
        VortellineAudioProcessor processor;
        setPlainValue (processor, phaserDepthParamId, 0.0f);
        setPlainValue (processor, chorusDepthParamId, 0.0f);
        setPlainValue (processor, colorParamId, c.color ? 1.0f : 0.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        auto block = impulse (2, blockSize);
        process (processor, block);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (block.getSample (channel, 0), throughChain (phaserFirstOutput, 1.0f));
            EXPECT_EQ (block.getSample (channel, 1), throughChain (c.secondPhaserOutput, 0.0f));
        }
    }
}

TEST (BlockPath, ZeroLengthBlockChangesNothing)
{
    VortellineAudioProcessor withEmptyBlocks, without;

    for (auto* processor : { &withEmptyBlocks, &without })
    {
        setPlainValue (*processor, rateParamId, 3.0f);
        processor->prepareToPlay (sampleRate, blockSize);
        auto first = noise (2, blockSize, 7);
        process (*processor, first);
        // Changed after preparing and left pending, so that an empty block which used up part of
        // the change, or moved the sweep, would show in the next noise block.
        setPlainValue (*processor, phaserDepthParamId, 100.0f);
    }

    juce::AudioBuffer<float> empty (2, 0);
    process (withEmptyBlocks, empty);
    process (withEmptyBlocks, empty);

    auto a = noise (2, blockSize, 8);
    auto b = noise (2, blockSize, 8);
    process (withEmptyBlocks, a);
    process (without, b);

    expectSameSamples (a, b);
    // Equal samples could hide a small drift of the oscillator, so its phase is compared as well.
    EXPECT_EQ (VortellineAudioProcessorProbe::lfo (withEmptyBlocks).getPhase(), VortellineAudioProcessorProbe::lfo (without).getPhase());
}

TEST (BlockPath, OutputsWithoutAnInputEnterTheChainAsSilence)
{
    VortellineAudioProcessor processor;
    // One input and two outputs: channel 1 of the block is there to be written, and what it holds
    // on entry is no input.
    processor.setPlayConfigDetails (1, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Fills channel 1 with noise too, so the zeros expected there cannot simply be left over from
    // an empty buffer.
    auto block = noise (2, blockSize, 9);
    process (processor, block);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (block.getSample (1, i), 0.0f) << i;

    // Makes sure the chain ran at all; a processor that silenced both channels would pass the loop
    // above.
    EXPECT_GT (block.getMagnitude (0, 0, blockSize), 0.0f);
}

TEST (BlockPath, MonoBlockMatchesTheLeftChannelOfAStereoOne)
{
    VortellineAudioProcessor mono, stereo;
    mono.setPlayConfigDetails (1, 1, sampleRate, blockSize);

    for (auto* processor : { &mono, &stereo })
        processor->prepareToPlay (sampleRate, blockSize);

    // Four rounds with different noise let state carried from block to block, such as the chorus
    // line and the sweep, take part in the comparison.
    for (int round = 0; round < 4; ++round)
    {
        auto stereoBlock = noise (2, blockSize, 20 + round);
        juce::AudioBuffer<float> monoBlock (1, blockSize);
        // Has to come before processing, which overwrites stereoBlock with output.
        monoBlock.copyFrom (0, 0, stereoBlock, 0, 0, blockSize);

        process (mono, monoBlock);
        process (stereo, stereoBlock);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (monoBlock.getSample (0, i), stereoBlock.getSample (0, i)) << i;
    }
}

TEST (BlockPath, MidiPassesUntouched)
{
    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    auto block = noise (2, blockSize, 10);
    processor.processBlock (block, midi);

    // Asserted rather than expected, because the next line dereferences begin(), which an empty
    // buffer does not allow.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto event = *midi.begin();
    EXPECT_EQ (event.samplePosition, 3);
    EXPECT_TRUE (event.getMessage().isNoteOn());
    EXPECT_EQ (event.getMessage().getNoteNumber(), 60);
}

TEST (BlockPath, LongerBlockThanPreparedIsProcessedAsConsecutiveBlocks)
{
    VortellineAudioProcessor whole, inParts;

    for (auto* processor : { &whole, &inParts })
    {
        setPlainValue (*processor, rateParamId, 5.0f);
        processor->prepareToPlay (sampleRate, blockSize);
        // Set after preparing, so the change is taken up during the blocks and has to continue
        // across the seams between the parts.
        setPlainValue (*processor, chorusDepthParamId, 0.03f);
    }

    // 3 * 32 + 5 = 101 samples, which the loop below plays as parts of 32, 32, 32 and 5.
    auto oversized = noise (2, 3 * blockSize + 5, 12);
    auto expected = oversized;
    process (whole, oversized);

    auto* const* channels = expected.getArrayOfWritePointers();
    for (int start = 0; start < expected.getNumSamples(); start += blockSize)
    {
        // Refers to the memory of `expected` without copying it, so each processed part lands in
        // its place there.
        juce::AudioBuffer<float> part (channels, 2, start, juce::jmin (blockSize, expected.getNumSamples() - start));
        process (inParts, part);
    }

    expectSameSamples (oversized, expected);
}

TEST (BlockPath, UnpreparedOrReleasedProcessorOutputsSilence)
{
    VortellineAudioProcessor processor;
    auto beforePrepare = noise (2, blockSize, 13);
    process (processor, beforePrepare);
    EXPECT_EQ (beforePrepare.getMagnitude (0, blockSize), 0.0f);

    processor.prepareToPlay (sampleRate, blockSize);
    processor.releaseResources();
    auto afterRelease = noise (2, blockSize, 14);
    process (processor, afterRelease);
    EXPECT_EQ (afterRelease.getMagnitude (0, blockSize), 0.0f);
}

namespace
{
// Lists of these must be in ascending order of time: renderNoise stops at the first entry that is
// not yet due, and an earlier one behind it would be held up.
struct ScheduledChange
{
    double atSeconds;
    const char* id;
    float value;
};

// Every parameter moves, several times, while the sweep runs fast.
const ScheduledChange movingParameters[] {
    { 0.00, "RT", 6.0f },   { 0.00, "CD", 0.03f }, { 0.00, "PD", 900.0f },
    { 0.40, "CLR", 1.0f },  { 0.70, "CD", 0.04f }, { 0.90, "RT", 0.7f },
    { 1.20, "PD", 2000.0f },{ 1.50, "CD", 0.012f },{ 1.80, "CLR", 0.0f },
    { 2.10, "RT", 3.5f },   { 2.40, "PD", 250.0f },{ 2.60, "CD", 0.037f },
};

// Held from the start, set before the processor is prepared.
const ScheduledChange stillParameters[] {
    { 0.00, "RT", 1.3f }, { 0.00, "CD", 0.021f }, { 0.00, "PD", 1400.0f }, { 0.00, "CLR", 1.0f },
};

constexpr double renderSeconds = 3.0;

// The output, channel after channel, of a processor prepared for blocks of
// `announced` samples that plays noise in blocks of `played`, each change
// applied before the first block that starts at or after its time.
std::vector<float> renderNoise (double rate, int announced, int played, const std::vector<ScheduledChange>& changes)
{
    VortellineAudioProcessor processor;
    // Shared by all calls of the lambda below, so a change is applied once and never repeated.
    size_t nextChange = 0;
    const auto applyChangesDue = [&] (int position)
    {
        // Example: 0.40 s at 44100 Hz is sample 17640. With blocks of 64 no block starts there, so
        // the change waits for the one at 17664.
        for (; nextChange < changes.size() && changes[nextChange].atSeconds * rate <= (double) position; ++nextChange)
            setPlainValue (processor, changes[nextChange].id, changes[nextChange].value);
    };

    // Entries at 0.00 s go in before preparing and so act as starting values. The call at position
    // 0 in the loop then finds nothing left to apply.
    applyChangesDue (0);
    processor.prepareToPlay (rate, announced);

    const auto total = (int) (renderSeconds * rate);
    auto signal = noise (2, total, 31);

    for (int position = 0; position < total; position += played)
    {
        applyChangesDue (position);
        // The last block takes what remains: 3 s at 44100 Hz are 132300 samples, or 2067 blocks of
        // 64 and one of 12.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, position, juce::jmin (played, total - position));
        process (processor, block);
    }

    std::vector<float> output (signal.getReadPointer (0), signal.getReadPointer (0) + total);
    output.insert (output.end(), signal.getReadPointer (1), signal.getReadPointer (1) + total);
    return output;
}
} // namespace

// Where the chorus line wraps follows the announced block size; what comes
// out may not depend on it but for rare last-bit differences.
TEST (BlockPath, OutputDoesNotDependOnTheBlockSizes)
{
    struct Case
    {
        const char* name;
        std::vector<int> announcedSizes;
        bool playedAsAnnounced;
        std::vector<ScheduledChange> changes;
    };

    // Kept the same for all announced sizes, since changes take effect at block starts. Other
    // played sizes would move the changes to other samples, and the renders would differ for that
    // reason alone.
    constexpr int playedWhenMoving = 64;
    const Case cases[] {
        { "parameters moving, blocks of 64 played", { 64, 512, 4096, 8192 }, false,
          { std::begin (movingParameters), std::end (movingParameters) } },
        { "parameters still, blocks played as announced", { 1, 37, 512, 4096 }, true,
          { std::begin (stillParameters), std::end (stillParameters) } },
    };

    for (const auto& c : cases)
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto playedFor = [&] (int announced) { return c.playedAsAnnounced ? announced : playedWhenMoving; };
            // The first size of each list is the yardstick for the other three, so the sizes are
            // not compared among themselves.
            const auto first = c.announcedSizes.front();
            const auto expected = renderNoise (sampleRate, first, playedFor (first), c.changes);

            for (size_t k = 1; k < c.announcedSizes.size(); ++k)
            {
                const auto announced = c.announcedSizes[k];
                SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (sampleRate) + " Hz, announced "
                              + juce::String (announced) + " against " + juce::String (first));
                const auto actual = renderNoise (sampleRate, announced, playedFor (announced), c.changes);

                const auto differences = LastBits::between (expected, actual);
                EXPECT_TRUE (differences.withinBounds())
                    << differences.count << " of " << differences.compared << " samples differ, by up to " << differences.largest;
            }
        }
}
