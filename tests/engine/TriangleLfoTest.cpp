/*
 * Checks a triangle oscillator that writes two outputs half a cycle apart, between -1 and 1.
 * generate moves a phase and a rate ramp that both carry over to the next call, so the tests
 * compare split runs with whole ones and read the phase and rate in between. A rate target set
 * after prepare is approached by a ramp, while prepare ends a ramp at its target and keeps the
 * phase. The last test holds the static helpers to the library formulas.
 */
#include "engine/TriangleLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr double defaultRate = (double) 0.09f;

// Some callers drop the returned block and only want the oscillator moved on by numSamples.
juce::AudioBuffer<double> run (TriangleLfo& lfo, int numSamples)
{
    juce::AudioBuffer<double> output (2, numSamples);
    lfo.generate (output, numSamples);
    return output;
}

// Counts samples from the start until channel 0 first returns to -1 after
// having risen, i.e. one full cycle.
int samplesPerCycle (double rateHz, double sampleRate, int limit)
{
    TriangleLfo lfo (rateHz);
    lfo.prepare (sampleRate);
    auto output = run (lfo, limit);
    const auto* t0 = output.getReadPointer (0);

    // Sample 0 is the bottom, so the index of the next local minimum is the cycle length. The last
    // index is compared with itself, which is false and keeps the read in range.
    for (int i = 2; i < limit; ++i)
        if (t0[i] < t0[i - 1] && t0[i] < t0[i + 1 < limit ? i + 1 : i])
            return i;

    return -1;
}
} // namespace

TEST (TriangleLfo, StartsAtTheBottomWithTheSecondOutputAtTheTop)
{
    TriangleLfo lfo (defaultRate);
    lfo.prepare (48000.0);
    auto output = run (lfo, 2);

    EXPECT_EQ (output.getSample (0, 0), -1.0);
    EXPECT_EQ (output.getSample (1, 0), 1.0);

    const auto increment = defaultRate * (1.0 / 48000.0);
    // The phase here is about 1.875e-6, which gives about -0.9999925; phase 0 gives -1 and phase
    // 0.5 gives 1.
    EXPECT_EQ (output.getSample (0, 1), 4.0 * std::abs (increment - std::floor (increment + 0.5)) - 1.0);
    EXPECT_NEAR (output.getSample (1, 1), -output.getSample (0, 1), 1.0e-12);
}

TEST (TriangleLfo, CycleLengthFollowsTheRate)
{
    EXPECT_EQ (samplesPerCycle (8.0, 48000.0, 7000), 6000);

    TriangleLfo slow (0.05);
    slow.prepare (48000.0);
    // One cycle is 48000 / 0.05 = 960000 samples. This stops 10 short of it, and the next 20 cross
    // the wrap to a phase near 0.00001.
    run (slow, 959990);
    EXPECT_GT (slow.getPhase(), 0.99);
    run (slow, 20);
    EXPECT_LT (slow.getPhase(), 0.01);
}

TEST (TriangleLfo, NewBlockContinuesWhereTheLastEnded)
{
    TriangleLfo whole (1.0), split (1.0);
    whole.prepare (44100.0);
    split.prepare (44100.0);

    auto all = run (whole, 300);
    auto first = run (split, 100);
    auto second = run (split, 200);

    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ (second.getSample (0, i), all.getSample (0, 100 + i));
        ASSERT_EQ (second.getSample (1, i), all.getSample (1, 100 + i));
    }
}

TEST (TriangleLfo, RateRampsByAConstantRatioOver20Milliseconds)
{
    TriangleLfo lfo (defaultRate);
    lfo.prepare (48000.0);
    lfo.setRateTarget (8.0);

    double previous = lfo.getCurrentRate();
    std::vector<double> ratios;
    juce::AudioBuffer<double> one (2, 1);

    for (int step = 1; step <= 960; ++step)
    {
        lfo.generate (one, 1);
        ratios.push_back (lfo.getCurrentRate() / previous);
        previous = lfo.getCurrentRate();
        // The target may be reached on step 960, which is 20 ms at 48 kHz, and not before.
        if (step < 960)
        {
            ASSERT_LT (previous, 8.0) << step;
        }
    }

    EXPECT_EQ (lfo.getCurrentRate(), 8.0);
    const auto expectedRatio = std::pow (8.0 / defaultRate, 1.0 / 960.0);
    // The ratio is about 1.0047. The last one is left out because that step lands on 8.0 exactly
    // and takes up the rounding error of the others.
    for (size_t i = 0; i + 1 < ratios.size(); ++i)
        ASSERT_NEAR (ratios[i], expectedRatio, 1.0e-12) << i;
}

TEST (TriangleLfo, ApproximatelyEqualTargetKeepsTheRunningRamp)
{
    TriangleLfo ramping (defaultRate), reference (defaultRate);

    for (auto* lfo : { &ramping, &reference })
    {
        lfo->prepare (48000.0);
        lfo->setRateTarget (4.0);
        run (*lfo, 100);
    }

    ramping.setRateTarget (4.0 * (1.0 + 1.0e-17));
    run (ramping, 100);
    run (reference, 100);

    // A restarted ramp would stretch the rest of the way over a full 960 steps and leave ramping
    // behind reference.
    EXPECT_EQ (ramping.getCurrentRate(), reference.getCurrentRate());
    EXPECT_LT (ramping.getCurrentRate(), 4.0);
}

TEST (TriangleLfo, PrepareKeepsThePhaseAndEndsTheRamp)
{
    TriangleLfo lfo (2.0);
    lfo.prepare (48000.0);
    run (lfo, 1234);
    lfo.setRateTarget (6.0);
    run (lfo, 10);
    const auto phase = lfo.getPhase();

    // Only 10 steps of the ramp have run, so a rate of 6.0 afterwards shows prepare jumping to the
    // target. The second call shows that a new sample rate leaves the phase alone as well.
    lfo.prepare (48000.0);
    lfo.prepare (96000.0);

    EXPECT_EQ (lfo.getPhase(), phase);
    EXPECT_EQ (lfo.getCurrentRate(), 6.0);
}

TEST (TriangleLfo, TargetBeforePrepareIsTakenAtOnce)
{
    TriangleLfo lfo (defaultRate);
    EXPECT_EQ (lfo.getCurrentRate(), defaultRate);

    lfo.setRateTarget (3.0);
    EXPECT_EQ (lfo.getCurrentRate(), 3.0);
}

// The oscillator's fast paths against the library formulas they stand for,
// bit for bit, across the cycle, at the edges of their exact ranges and
// beyond them.
TEST (TriangleLfo, FastPathsEqualTheLibraryFormulasBitForBit)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // Takes in the neighbours of 0.5 and 1.0, where the triangle turns, values on both sides of
    // the signed 32-bit range, 2^52 - 0.5 as the largest double with a fraction, and a literal
    // that rounds up to 2^63, just outside the signed 64-bit range.
    const double values[] { 0.0, -0.0, 0.25, 0.5, std::nextafter (0.5, 0.0), std::nextafter (0.5, 1.0), 0.75, 0.999999,
                            std::nextafter (1.0, 0.0), 1.0, 1.5, 7.9, -0.3, -0.5, -1.5, 2147483647.4, 2147483648.0, -2147483649.0,
                            4503599627370495.5, 9223372036854775807.0, 1.0e19, -1.0e300, infinity, -infinity,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min() };
    // Bits instead of values, so that NaN results can match and the sign of a zero counts.
    const auto bitsOf = [] (double value) {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    };
    const auto libraryTriangle = [] (double position) { return 4.0 * std::abs (position - std::floor (position + 0.5)) - 1.0; };

    for (const auto value : values)
    {
        SCOPED_TRACE (value);
        EXPECT_EQ (bitsOf (TriangleLfo::wrapIntoCycle (value)), bitsOf (value - std::trunc (value)));
        EXPECT_EQ (bitsOf (TriangleLfo::triangleAt (value)), bitsOf (libraryTriangle (value)));

       #if VORTELLINE_STEREO_LANES
        for (const auto other : values)
        {
            // _mm_set_pd takes the high lane first, so value lands on the left and other on the
            // right. Trying all pairs shows that a neighbour such as NaN or infinity does not
            // change a lane.
            const auto lanes = TriangleLfo::trianglesAt (_mm_set_pd (other, value));
            EXPECT_EQ (bitsOf (StereoLanes::left (lanes)), bitsOf (libraryTriangle (value))) << "beside " << other;
            EXPECT_EQ (bitsOf (StereoLanes::right (lanes)), bitsOf (libraryTriangle (other))) << "beside " << value;
        }
       #endif
    }
}
