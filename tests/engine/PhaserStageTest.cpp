/*
 * Checks a swept allpass phaser by exact reference values, by pairs of stages that must agree, and
 * by its limits at extreme sample rates. A Run carries audio and a sweep in Hz, and process
 * overwrites the audio with the output. Between calls the stage holds allpass states and a
 * feedback sample for each channel, and Color decides whether the feedback is used. Tests prepare
 * a stage, choose Color and then feed blocks in order, since the state left by one block shapes
 * the next.
 */
#include "engine/PhaserStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double sampleRate = 48000.0;
// Equals 0.99673283 squared times 0.99347633 squared. With empty states a first-order allpass puts
// out its coefficient times the input, and this is the product for two sections at 25 Hz and two
// at 50 Hz.
constexpr float firstImpulseOutput = 0.9805563688278198f;

struct Run
{
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<double> modulation;
};

Run impulseRun (int numChannels, int numSamples, double modulationHz)
{
    Run run { juce::AudioBuffer<float> (numChannels, numSamples), juce::AudioBuffer<double> (2, numSamples) };
    run.block.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        run.block.setSample (channel, 0, 1.0f);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (run.modulation.getWritePointer (channel), modulationHz, numSamples);
    return run;
}

void process (PhaserStage& phaser, Run& run)
{
    phaser.process (run.block, run.modulation, run.block.getNumSamples());
}
} // namespace

TEST (PhaserStage, CoefficientsAt48kHz)
{
    const double inverse = 1.0 / sampleRate;

    // The values fit (t - 1) / (t + 1) with t = tan (pi * (sweep + base) / rate). A sweep of 2000
    // over a base of 25 gives t of about 0.1333 and so -0.7647.
    EXPECT_EQ (PhaserStage::coefficientFor (0.0, 25.0, inverse), -0.9967328310012817f);
    EXPECT_EQ (PhaserStage::coefficientFor (0.0, 50.0, inverse), -0.9934763312339783f);
    EXPECT_EQ (PhaserStage::coefficientFor (2000.0, 25.0, inverse), -0.7647305727005005f);
    EXPECT_EQ (PhaserStage::coefficientFor (2000.0, 50.0, inverse), -0.762140691280365f);
}

TEST (PhaserStage, UnitImpulseResponse)
{
    struct Case { bool color; float second; };

    // The first output is the same in both cases because no feedback is stored yet. With Color on,
    // 0.8 * 0.98055637 = 0.7844451 joins the second input; scaled by 0.98055637 it adds 0.7691926,
    // which lifts -0.0385069 to 0.7306857.
    for (const auto& c : { Case { false, -0.038506925106048584f }, Case { true, 0.7306857109069824f } })
    {
        SCOPED_TRACE (c.color ? "Color on" : "Color off");
        PhaserStage phaser;
        phaser.prepare (sampleRate);
        phaser.setColorEnabled (c.color);
        auto run = impulseRun (2, 4, 0.0);

        process (phaser, run);

        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ (run.block.getSample (channel, 0), firstImpulseOutput);
            EXPECT_EQ (run.block.getSample (channel, 1), c.second);
        }
    }
}

TEST (PhaserStage, ZeroLengthBlockChangesNoState)
{
    // Only one of two equal stages gets the empty block, so any state it moved would split their
    // next outputs.
    PhaserStage touched, untouched;

    for (auto* phaser : { &touched, &untouched })
        phaser->prepare (sampleRate);

    auto empty = impulseRun (2, 0, 0.0);
    process (touched, empty);

    auto a = impulseRun (2, 8, 300.0);
    auto b = impulseRun (2, 8, 300.0);
    process (touched, a);
    process (untouched, b);

    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (a.block.getSample (1, i), b.block.getSample (1, i));
}

TEST (PhaserStage, MonoBlockLeavesTheSecondChannelAlone)
{
    PhaserStage mixed, stereoOnly;
    mixed.prepare (sampleRate);
    stereoOnly.prepare (sampleRate);
    mixed.setColorEnabled (true);
    stereoOnly.setColorEnabled (true);

    // Channel 1 of mixed must stay as fresh as that of stereoOnly. Color is on so that the
    // feedback sample is covered as well as the allpass states.
    auto mono = impulseRun (1, 16, 100.0);
    process (mixed, mono);

    auto first = impulseRun (2, 16, 100.0);
    auto second = impulseRun (2, 16, 100.0);
    first.block.clear (0, 0, 16);
    second.block.clear (0, 0, 16);
    process (mixed, first);
    process (stereoOnly, second);

    for (int i = 0; i < 16; ++i)
        ASSERT_EQ (first.block.getSample (1, i), second.block.getSample (1, i)) << i;
}

TEST (PhaserStage, ColorFeedbackResumesFromTheLastSampleWithColorOn)
{
    // Switched: impulse with Color on, 50 silent samples with Color off, then
    // one silent sample with Color on again. Plain: Color always off, fed the
    // same, except that the last sample is 0.8 x the stale feedback sample.
    PhaserStage switched, plain;
    switched.prepare (sampleRate);
    plain.prepare (sampleRate);

    switched.setColorEnabled (true);
    auto impulseIn = impulseRun (2, 1, 0.0);
    process (switched, impulseIn);
    // Read after process has replaced the impulse by the output, which is the value held for
    // feedback while Color is off.
    const auto staleFeedback = impulseIn.block.getSample (0, 0);
    auto plainImpulse = impulseRun (2, 1, 0.0);
    process (plain, plainImpulse);

    switched.setColorEnabled (false);
    auto silence = impulseRun (2, 50, 0.0);
    silence.block.clear();
    // Copied before either stage runs, because process overwrites its block.
    auto plainSilence = silence;
    process (switched, silence);
    process (plain, plainSilence);

    switched.setColorEnabled (true);
    auto last = impulseRun (2, 1, 0.0);
    last.block.clear();
    process (switched, last);

    auto fed = impulseRun (2, 1, 0.0);
    // Replaces the impulse by about 0.98055637 * 0.8 = 0.7844451, the same input that switched
    // sees from silence plus feedback.
    for (int channel = 0; channel < 2; ++channel)
        fed.block.setSample (channel, 0, (float) ((double) staleFeedback * 0.8));
    process (plain, fed);

    EXPECT_EQ (last.block.getSample (0, 0), fed.block.getSample (0, 0));
    EXPECT_EQ (last.block.getSample (1, 0), fed.block.getSample (1, 0));
}

TEST (PhaserStage, PrepareKeepsAllpassStatesAndZeroesFeedback)
{
    PhaserStage prepared, continuous;

    for (auto* phaser : { &prepared, &continuous })
    {
        phaser->prepare (sampleRate);
        // Without Color the feedback has no effect, so this half compares the allpass states
        // alone.
        phaser->setColorEnabled (false);
        auto run = impulseRun (2, 10, 500.0);
        process (*phaser, run);
    }

    prepared.prepare (sampleRate);

    auto a = impulseRun (2, 10, 500.0);
    auto b = impulseRun (2, 10, 500.0);
    process (prepared, a);
    process (continuous, b);

    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (a.block.getSample (0, i), b.block.getSample (0, i)) << i;

    PhaserStage colored;
    colored.prepare (sampleRate);
    colored.setColorEnabled (true);
    auto first = impulseRun (2, 1, 0.0);
    process (colored, first);
    colored.prepare (sampleRate);
    auto next = impulseRun (2, 1, 0.0);
    next.block.clear();
    process (colored, next);
    // The allpass tail survives prepare and gives the second value of the response with Color off;
    // kept feedback would have raised it to 0.7306857.
    EXPECT_EQ (next.block.getSample (0, 0), -0.038506925106048584f) << "no feedback after prepare";
}

TEST (PhaserStage, RecoversFromNonFiniteInput)
{
    for (const auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (const bool color : { false, true })
        {
            SCOPED_TRACE (juce::String (poison) + (color ? " with Color" : ""));
            PhaserStage phaser;
            phaser.prepare (sampleRate);
            phaser.setColorEnabled (color);

            auto bad = impulseRun (2, 8, 200.0);
            // The output of this block is not checked. What counts is that no non-finite value
            // stays behind in the states or the feedback for the next one.
            bad.block.setSample (0, 3, poison);
            bad.block.setSample (1, 5, poison);
            process (phaser, bad);

            auto good = impulseRun (2, 64, 200.0);
            process (phaser, good);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 64; ++i)
                    ASSERT_TRUE (std::isfinite (good.block.getSample (channel, i))) << channel << ", " << i;
        }
    }
}

// The highest break frequency, 50 Hz plus the full sweep, is held at 0.45 of
// the sample rate: below 2050 / 0.45 Hz (about 4556 Hz) and nowhere above.
TEST (PhaserStage, BreakFrequencyCapActsOnlyBelowAbout4556Hz)
{
    // Float pi and this order of operations matter: an angle just one rounding step lower would
    // count as capped.
    const auto uncapped = [&] (double rate) {
        return ((2000.0 + 50.0) * (double) juce::MathConstants<float>::pi) * (1.0 / rate);
    };

    struct Case { double rate; bool capped; };
    // At 4555 Hz the limit is 0.45 * 4555 = 2049.75, just under 2050; at 4556 Hz it is 2050.2 and
    // has no effect.
    const Case cases[] { { 4550.0, true }, { 4555.0, true }, { 4556.0, false }, { 4560.0, false }, { 22050.0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto angle = PhaserStage::warpedAngleFor (2000.0, 50.0, 1.0 / c.rate);
        EXPECT_EQ (angle < uncapped (c.rate), c.capped);
    }
}

// Below about 4.1 kHz the full sweep would put the break frequency at or past
// half the sample rate, where an unguarded coefficient leaves the unit circle
// and the section blows up.
TEST (PhaserStage, CoefficientsStayStableAtVeryLowSampleRates)
{
    // At 4100 Hz the highest sum, 2050, falls exactly on half the rate. At 1 Hz even the 25 Hz
    // base without sweep lies far above it, so the limit has to hold for the base too.
    for (const auto lowRate : { 4100.0, 4000.0, 3000.0, 1000.0, 100.0, 1.0 })
    {
        for (const auto baseFrequency : { 25.0, 50.0 })
        {
            for (const auto sweep : { 0.0, 1000.0, 2000.0 })
            {
                const auto a = PhaserStage::coefficientFor (sweep, baseFrequency, 1.0 / lowRate);
                EXPECT_TRUE (std::isfinite (a) && std::abs (a) < 1.0f)
                    << "rate " << lowRate << ", base " << baseFrequency << ", sweep " << sweep << ": " << a;
            }
        }
    }
}
