/*
 * Feeds one stereo signal through a phaser and a chorus, then each of its channels alone through a
 * fresh stage, and compares the outputs bit by bit. StereoSignal holds the whole input and hands
 * it out in blocks, and runBlocks takes one stage through them in order, so its state crosses
 * block borders. The stage call comes in as a lambda because the two process methods take
 * different arguments. A stage must be prepared before runBlocks and not used for a second run, or
 * old state would enter the comparison.
 */
#include "engine/ChorusStage.h"
#include "engine/PhaserStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The stages run both channels of a stereo block side by side. Each channel
// must come out exactly as it would alone in a mono block, also when the
// other channel carries a non-finite sample.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int numBlocks = 50;
constexpr int stereo = 2;
constexpr int noPoison = -1;

struct Case
{
    const char* name;
    bool color;
    int poisonedChannel;
    // Index into the whole signal, not into a block: 70 is sample 6 of the second block, 130 is
    // sample 2 of the third. Not read when poisonedChannel is noPoison.
    int poisonedSample;
    float poison;
};

const Case cases[] {
    { "clean", false, noPoison, 0, 0.0f },
    { "clean with Color", true, noPoison, 0, 0.0f },
    { "NaN on the left", false, 0, 70, std::numeric_limits<float>::quiet_NaN() },
    { "infinity on the right with Color", true, 1, 130, std::numeric_limits<float>::infinity() },
};

// Comparing floats would not do, as NaN is unequal to itself and -0.0 equals 0.0.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Noise per channel, and a sweep that runs one way on the left and the
// other way on the right, scaled to the stage's modulation range.
class StereoSignal
{
public:
    StereoSignal (const Case& c, double modulationRange)
    {
        juce::Random random (77);

        for (int channel = 0; channel < stereo; ++channel)
            for (int i = 0; i < length; ++i)
            {
                audio[channel][i] = (random.nextFloat() - 0.5f) * 0.8f;
                const auto phase = (double) i / (double) length;
                // The left starts at 0 and the right at the full range. They meet only halfway, so
                // a sweep value taken from the wrong channel changes the output.
                modulation[channel][i] = modulationRange * (channel == 0 ? phase : 1.0 - phase);
            }

        if (c.poisonedChannel != noPoison)
            audio[c.poisonedChannel][c.poisonedSample] = c.poison;
    }

    // Block b of the given channels, as a block and its modulation.
    void fill (int block, int firstChannel, juce::AudioBuffer<float>& out, juce::AudioBuffer<double>& sweep) const
    {
        // The loop follows the channels of out, so a mono run with firstChannel 1 puts source
        // channel 1 into channel 0. sweep needs at least as many channels as out.
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                out.setSample (channel, i, audio[firstChannel + channel][block * blockSize + i]);
                sweep.setSample (channel, i, modulation[firstChannel + channel][block * blockSize + i]);
            }
    }

private:
    static constexpr int length = blockSize * numBlocks;
    float audio[stereo][length];
    double modulation[stereo][length];
};

// Runs the stage over all blocks with the given channels and returns the
// output of each.
template <typename Stage, typename Process>
juce::AudioBuffer<float> runBlocks (Stage& stage, const StereoSignal& signal, int firstChannel, int numChannels, Process process)
{
    juce::AudioBuffer<float> output (numChannels, blockSize * numBlocks);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::AudioBuffer<double> sweep (numChannels, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        signal.fill (b, firstChannel, block, sweep);
        // Overwrites block, so the result has to be copied out before the next fill.
        process (stage, block, sweep);

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
    }

    return output;
}

void expectSameBits (const juce::AudioBuffer<float>& stereoOutput, int channel, const juce::AudioBuffer<float>& monoOutput)
{
    // ASSERT_EQ leaves only this helper, so after a mismatch the caller still goes on to the next
    // channel.
    for (int i = 0; i < monoOutput.getNumSamples(); ++i)
        ASSERT_EQ (bitsOf (stereoOutput.getSample (channel, i)), bitsOf (monoOutput.getSample (0, i)))
            << "channel " << channel << ", sample " << i;
}
} // namespace

TEST (StereoFrame, PhaserChannelsMatchMonoRuns)
{
    constexpr double sweepHz = 2000.0;
    const auto process = [] (PhaserStage& phaser, juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& sweep)
    { phaser.process (block, sweep, block.getNumSamples()); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const StereoSignal signal (c, sweepHz);
        PhaserStage both;
        both.prepare (sampleRate);
        both.setColorEnabled (c.color);
        const auto stereoOutput = runBlocks (both, signal, 0, stereo, process);

        for (int channel = 0; channel < stereo; ++channel)
        {
            PhaserStage alone;
            alone.prepare (sampleRate);
            alone.setColorEnabled (c.color);
            expectSameBits (stereoOutput, channel, runBlocks (alone, signal, channel, 1, process));
        }
    }
}

TEST (StereoFrame, ChorusChannelsMatchMonoRuns)
{
    // 0.002 s is 96 samples at 48 kHz, so the sweep range is longer than one 64-sample block.
    constexpr double delaySeconds = 0.002;
    const auto process = [] (ChorusStage& chorus, juce::AudioBuffer<float>& block, juce::AudioBuffer<double>& sweep)
    { chorus.process (block, sweep); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const StereoSignal signal (c, delaySeconds);
        ChorusStage both;
        both.prepare (sampleRate, blockSize);
        const auto stereoOutput = runBlocks (both, signal, 0, stereo, process);

        for (int channel = 0; channel < stereo; ++channel)
        {
            ChorusStage alone;
            alone.prepare (sampleRate, blockSize);
            expectSameBits (stereoOutput, channel, runBlocks (alone, signal, channel, 1, process));
            // The state left at the end is compared too. The last output is kept for each channel,
            // and the lone channel is number 0 in its own stage; the write index is one for the
            // stage, so a mono run must move it as far as a stereo run.
            EXPECT_EQ (bitsOf (both.getLastOutput (channel)), bitsOf (alone.getLastOutput (0)));
            EXPECT_EQ (both.getWriteIndex(), alone.getWriteIndex());
        }
    }
}
