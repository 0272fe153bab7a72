/*
 * Runs the processor next to a reference chain for two and a half seconds of sound and demands
 * equal samples throughout. Both get the same input and the same timed parameter changes, in
 * blocks of varying length. Alongside, the run records whether the delay line and oscillator
 * wrapped and whether each kind of ramp ended inside a block, and the test fails if one of these
 * never happened. Changes have to reach both chains before the block is processed, and the ramps
 * are inspected between those two steps.
 */
#include "processor/ParameterIds.h"
#include "support/ParameterHelpers.h"
#include "support/ReferenceChain.h"
#include "support/VortellineAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Must be no smaller than the largest entry in blockSizes, because the processor and the reference
// are both prepared for this length.
constexpr int maxBlockSize = 1024;
// Long enough to leave 0.4 s after the last change at 2.10 s.
constexpr double secondsPerRun = 2.5;

// Block sizes, used in turn: odd lengths, single samples, empty and full
// blocks, so that ramps and wraps fall at every kind of place in a block.
const int blockSizes[] { 512, 333, 1, 1024, 0, 64, 777, 128, 1000, 5, 997, 256 };

struct Change
{
    // Entries must be in order of time, since the run walks the table once from front to back.
    double atSeconds;
    const char* id;
    float value;
};

// Applied before the first block that starts at or after its time. The Rate
// of 8 Hz makes the oscillator's phase wrap several times; every kind of
// ramp runs to its end more than once.
const Change changes[] {
    { 0.05, "RT", 8.0f },
    { 0.10, "PD", 500.0f },
    { 0.20, "CLR", 1.0f },
    { 0.30, "CD", 0.02f },
    { 0.60, "RT", 0.5f },
    { 0.60, "PD", 1500.0f },
    { 0.90, "CLR", 0.0f },
    { 1.10, "CD", 0.04f },
    { 1.50, "RT", 3.0f },
    { 1.50, "CLR", 1.0f },
    { 1.80, "PD", 0.0f },
    { 1.80, "CD", 0.0f },
    { 2.10, "RT", 0.05f },
    { 2.10, "PD", 2000.0f },
    { 2.10, "CD", 0.035f },
};

// Depends only on the position in the run, so the signal continues smoothly across blocks of any
// length. The left tone is 220 Hz and the right 330 Hz, so swapped channels would be noticed.
float inputSample (double sampleRate, int channel, int index)
{
    const auto t = (double) index / sampleRate;
    const auto tone = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * t)
                    + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t);
    // A click at index 0 and every 701 samples after it adds abrupt steps, which fall at changing
    // places in the blocks.
    const auto click = (index % 701) == 0 ? 0.5 : 0.0;
    return (float) (tone + click);
}

void applyToReference (ReferenceChain& reference, VortellineAudioProcessor& processor, const Change& change)
{
    // Read back from the processor, so the reference works with the value as the parameter holds
    // it, after any rounding.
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

// What the run went through; a run that misses one proves less than it claims.
struct Coverage
{
    bool delayLineWrapped = false;
    bool oscillatorWrapped = false;
    bool rateRampEndedMidBlock = false;
    bool phaserDepthRampEndedMidBlock = false;
    bool chorusDepthRampEndedMidBlock = false;
};

// With 100 steps left, a ramp ends inside a block of 512. With 512 left it ends exactly at the
// edge, and with 0 there is none running; neither counts.
bool endsInside (int stepsLeft, int stepsInBlock)
{
    return stepsLeft > 0 && stepsLeft < stepsInBlock;
}

void noteRampEnds (Coverage& coverage, const ReferenceChain::RampsLeft& left, int numSamples)
{
    // The depth smoothers step once per sample of each channel: 2 n per block.
    coverage.rateRampEndedMidBlock |= endsInside (left.rate, numSamples);
    // In a block of 333 samples the depth ramps take 666 steps, so one with 500 left counts here
    // where a rate ramp would not.
    coverage.phaserDepthRampEndedMidBlock |= endsInside (left.phaserDepth, 2 * numSamples);
    coverage.chorusDepthRampEndedMidBlock |= endsInside (left.chorusDepth, 2 * numSamples);
}

// Returns what was covered up to the end or to the first mismatch, after which the coverage checks
// may fail too.
Coverage runAndCompare (double sampleRate, int numChannels)
{
    VortellineAudioProcessor processor;
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, maxBlockSize);
    processor.prepareToPlay (sampleRate, maxBlockSize);
    ReferenceChain reference (sampleRate, maxBlockSize);
    Coverage coverage;

    const auto totalSamples = (int) (secondsPerRun * sampleRate);
    size_t nextChange = 0;

    // The block index moves on even when the block is empty and the position stays, so a length of
    // 0 can't stall the loop.
    for (int position = 0, blockIndex = 0; position < totalSamples; ++blockIndex)
    {
        // Takes all changes that are due, as several share one time. At 48 kHz the change at 0.05
        // s is due at sample 2400; blocks start at 1934 and 2711, so it is applied at 2711.
        for (; nextChange < std::size (changes) && changes[nextChange].atSeconds * sampleRate <= (double) position; ++nextChange)
        {
            setPlainValue (processor, changes[nextChange].id, changes[nextChange].value);
            applyToReference (reference, processor, changes[nextChange]);
        }

        const auto numSamples = blockSizes[(size_t) blockIndex % std::size (blockSizes)];
        juce::AudioBuffer<float> block (numChannels, numSamples);
        std::vector<std::vector<float>> expected ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (channel, i, expected[(size_t) channel][(size_t) i] = inputSample (sampleRate, channel, position + i));

        // Remembered before the block, because a wrap shows only as a smaller value afterwards.
        const auto writeIndexBefore = VortellineAudioProcessorProbe::chorus (processor).getWriteIndex();
        const auto phaseBefore = VortellineAudioProcessorProbe::lfo (processor).getPhase();
        // Has to come after the changes, which start new ramps, and before processing, which uses
        // their steps up.
        noteRampEnds (coverage, reference.stepsLeftOnRamps(), numSamples);

        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        reference.process (expected, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (! juce::exactlyEqual (block.getSample (channel, i), expected[(size_t) channel][(size_t) i]))
                {
                    ADD_FAILURE() << "block " << blockIndex << ", channel " << channel << ", sample " << i << ": "
                                  << block.getSample (channel, i) << " instead of " << expected[(size_t) channel][(size_t) i];
                    // Stops at the first difference: later samples build on earlier ones, so one
                    // error could bring a flood of failures.
                    return coverage;
                }

        coverage.delayLineWrapped |= VortellineAudioProcessorProbe::chorus (processor).getWriteIndex() < writeIndexBefore;
        coverage.oscillatorWrapped |= VortellineAudioProcessorProbe::lfo (processor).getPhase() < phaseBefore;
        position += numSamples;
    }

    return coverage;
}
} // namespace

TEST (EndToEnd, BlockPathMatchesTheFormulasSampleForSample)
{
    // Different rates change how many samples each ramp and each oscillator cycle takes, and so
    // where they end within the blocks.
    for (const auto sampleRate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        for (const int numChannels : { 2, 1 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + (numChannels == 2 ? "stereo" : "mono"));
            const auto coverage = runAndCompare (sampleRate, numChannels);

            EXPECT_TRUE (coverage.delayLineWrapped);
            EXPECT_TRUE (coverage.oscillatorWrapped);
            EXPECT_TRUE (coverage.rateRampEndedMidBlock);
            EXPECT_TRUE (coverage.phaserDepthRampEndedMidBlock);
            EXPECT_TRUE (coverage.chorusDepthRampEndedMidBlock);
        }
    }
}
