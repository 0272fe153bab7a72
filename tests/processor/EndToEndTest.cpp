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

// One block as the processor and the reference chain played it.
struct PlayedBlock
{
    int position;
    ReferenceChain::RampsLeft rampsLeftBefore;
    const juce::AudioBuffer<float>& output;
    const std::vector<std::vector<float>>& expected;
    const ReferenceChain& reference;
};

// Plays the changes and the test signal through the processor and the
// reference chain side by side and shows each block to `visit`, which
// returns false to stop.
template <typename Visitor>
void playBesideTheReference (double sampleRate, int numChannels, ReferenceChain::ChorusReading reading, Visitor&& visit)
{
    VortellineAudioProcessor processor;
    processor.setPlayConfigDetails (numChannels, numChannels, sampleRate, maxBlockSize);
    processor.prepareToPlay (sampleRate, maxBlockSize);
    ReferenceChain reference (sampleRate, maxBlockSize, reading);

    const auto totalSamples = (int) (secondsPerRun * sampleRate);
    size_t nextChange = 0;

    for (int position = 0, blockIndex = 0; position < totalSamples; ++blockIndex)
    {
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

        const auto rampsLeftBefore = reference.stepsLeftOnRamps();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        reference.process (expected, numSamples);

        if (! visit (processor, PlayedBlock { position, rampsLeftBefore, block, expected, reference }))
            return;

        position += numSamples;
    }
}

Coverage runAndCompare (double sampleRate, int numChannels)
{
    Coverage coverage;
    int writeIndexBefore = 0;
    double phaseBefore = 0.0;

    playBesideTheReference (sampleRate, numChannels, ReferenceChain::ChorusReading::floor,
                            [&] (VortellineAudioProcessor& processor, const PlayedBlock& played)
    {
        const auto numSamples = played.output.getNumSamples();
        noteRampEnds (coverage, played.rampsLeftBefore, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (! juce::exactlyEqual (played.output.getSample (channel, i), played.expected[(size_t) channel][(size_t) i]))
                {
                    ADD_FAILURE() << "at sample " << played.position + i << ", channel " << channel << ": "
                                  << played.output.getSample (channel, i) << " instead of " << played.expected[(size_t) channel][(size_t) i];
                    return false;
                }

        const auto writeIndex = VortellineAudioProcessorProbe::chorus (processor).getWriteIndex();
        const auto phase = VortellineAudioProcessorProbe::lfo (processor).getPhase();
        coverage.delayLineWrapped |= writeIndex < writeIndexBefore;
        coverage.oscillatorWrapped |= phase < phaseBefore;
        writeIndexBefore = writeIndex;
        phaseBefore = phase;
        return true;
    });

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

// Earlier releases read the wrong pair of samples where the chorus's read
// position reached back past the start of its line. Everywhere else the
// output must be what it was: it differs only while the read position lies
// behind the line and while the interpolator settles after it.
TEST (EndToEnd, OutputIsTheEarlierOneOutsideTheReadsBehindTheLine)
{
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (sampleRate) + " Hz");
        constexpr int stereo = 2;
        constexpr int noReadBehindYet = -1;
        int lastReadBehind[stereo] { noReadBehindYet, noReadBehindYet };
        // Measured: at most 33 samples, at 96 kHz.
        constexpr int longestSettlingAfterAReadBehind = 64;
        int longestSettling = 0;
        bool readBehindTheLine = false;

        playBesideTheReference (sampleRate, stereo, ReferenceChain::ChorusReading::truncatedTowardZero,
                                [&] (VortellineAudioProcessor&, const PlayedBlock& played)
        {
            for (int channel = 0; channel < stereo; ++channel)
            {
                const auto& behind = played.reference.lastBlockReadBehindTheLine (channel);

                for (int i = 0; i < played.output.getNumSamples(); ++i)
                {
                    const auto at = played.position + i;

                    if (behind[(size_t) i])
                    {
                        lastReadBehind[channel] = at;
                        readBehindTheLine = true;
                        continue;
                    }

                    if (juce::exactlyEqual (played.output.getSample (channel, i), played.expected[(size_t) channel][(size_t) i]))
                        continue;

                    if (lastReadBehind[channel] == noReadBehindYet)
                    {
                        ADD_FAILURE() << "sample " << at << ", channel " << channel << " differs before any read behind the line";
                        return false;
                    }

                    longestSettling = juce::jmax (longestSettling, at - lastReadBehind[channel]);
                }
            }

            return true;
        });

        EXPECT_TRUE (readBehindTheLine);
        EXPECT_LE (longestSettling, longestSettlingAfterAReadBehind);
    }
}

// Where the read position wrapped, the interpolator answered with a burst:
// bright material jumped in level for some twenty samples at each lap of the
// chorus line. A steady 10 kHz sine at the default settings keeps its level
// from one short window to the next through many laps.
TEST (EndToEnd, BrightSineKeepsItsLevelThroughTheChorusLaps)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double frequency = 10000.0;
    constexpr float amplitude = 0.5f;
    constexpr int window = 20;
    constexpr double seconds = 3.0;
    // Measured: 0.012 (the bursts stepped by 0.21).
    constexpr float largestStepBetweenWindows = 0.03f;
    const auto lapLength = blockSize + juce::roundToInt (sampleRate * 0.05);

    VortellineAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    const auto total = (int) (seconds * sampleRate);
    std::vector<float> peaks;
    float windowPeak = 0.0f;

    for (int position = 0; position < total; position += blockSize)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (position + i) / sampleRate));

        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            windowPeak = juce::jmax (windowPeak, std::abs (block.getSample (0, i)), std::abs (block.getSample (1, i)));
            if ((position + i + 1) % window == 0)
            {
                peaks.push_back (windowPeak);
                windowPeak = 0.0f;
            }
        }
    }

    ASSERT_GT (total, 40 * lapLength) << "the run spans many laps";
    float largestStep = 0.0f;
    // The first laps fill the line; the level settles once it holds signal.
    for (size_t k = (size_t) (2 * lapLength / window); k < peaks.size(); ++k)
        largestStep = juce::jmax (largestStep, std::abs (peaks[k] - peaks[k - 1]));

    EXPECT_LT (largestStep, largestStepBetweenWindows);
}
