/*
 * Holds the fast coefficient to the library formula (tan a - 1) / (tan a + 1), rounded to float,
 * bit for bit. The tests build on one another: the raw approximation is bounded in double, the
 * scalar function is checked against the library tangent, and the stereo lanes and block paths are
 * then checked against the scalar function. Dense sweeps cover the fast domain, while a search
 * supplies the rare angles where rounding the approximation alone gives another float.
 */
#include "engine/AllpassCoefficient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int sweepPoints = 2'000'000;
constexpr int randomPoints = 1'000'000;

// Far inside the bound the fast path relies on, so that a slip in the
// rational's constants or its order of operations cannot hide below it.
constexpr double worstDifferenceAllowed = AllpassCoefficient::approximationErrorBound / 256.0;

double libraryFormula (double warpedAngle)
{
    const auto t = std::tan (warpedAngle);
    return (t - 1.0) / (t + 1.0);
}

// Comparing bits tells -0.0 from 0.0, which == does not. Two NaNs may differ in their bits, so
// checks that allow for that ask isnan first.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Calls check for 2,000,001 evenly spaced angles from end to end, and then for 1,000,000 random
// ones.
template <typename Check>
void forAnglesAcrossTheFastDomain (Check check)
{
    const auto span = AllpassCoefficient::fastDomainHighest - AllpassCoefficient::fastDomainLowest;

    for (int i = 0; i <= sweepPoints; ++i)
        check (AllpassCoefficient::fastDomainLowest + span * i / sweepPoints);

    // The fixed seed repeats the same angles on each run, so a failure can be reproduced.
    std::mt19937_64 generator (20261216);
    std::uniform_real_distribution<double> anywhere (AllpassCoefficient::fastDomainLowest, AllpassCoefficient::fastDomainHighest);

    for (int i = 0; i < randomPoints; ++i)
        check (anywhere (generator));
}

// Angles whose approximation, rounded straight to float, lands one float away
// from the library formula: the cases the neighbourhood check exists for.
// Which angles those are depends on the last bits of the C library's tangent,
// so they are searched for on this machine: around angles whose coefficient
// lies half-way between two floats, where the two results straddle the
// rounding boundary most often.
std::vector<double> anglesWhereTheApproximationAloneRoundsWrongly()
{
    constexpr double quarterPi = pi / 4.0;
    // The search stops after the boundary that brings the total to eight or more; one boundary can
    // add up to 33 angles. If all 20,000 are used up the result may be shorter, even empty.
    constexpr int boundariesTried = 20'000;
    constexpr int neighboursEachSide = 16;
    constexpr size_t enough = 8;

    std::vector<double> found;
    std::mt19937_64 generator (4561);
    std::uniform_real_distribution<float> coefficients (-0.999f, 0.999f);

    for (int i = 0; i < boundariesTried && found.size() < enough; ++i)
    {
        const auto below = coefficients (generator);
        // The midpoint of two neighbouring floats needs one more bit than a float has, so a double
        // holds it exactly.
        const auto boundary = 0.5 * ((double) below + (double) std::nextafter (below, 1.0f));
        // (tan a - 1) / (tan a + 1) equals tan (a - pi / 4), so the angle for a coefficient c is
        // atan (c) + pi / 4.
        auto angle = std::atan (boundary) + quarterPi;

        // Back 16 doubles, then forward over 33 in a row, so the boundary's own angle sits in the
        // middle.
        for (int step = 0; step < neighboursEachSide; ++step)
            angle = std::nextafter (angle, 0.0);

        for (int step = 0; step <= 2 * neighboursEachSide; ++step, angle = std::nextafter (angle, 2.0))
            if (bitsOf ((float) AllpassCoefficient::approximate (angle)) != bitsOf (AllpassCoefficient::fromLibraryTangent (angle)))
                found.push_back (angle);
    }

    return found;
}
} // namespace

TEST (AllpassCoefficient, ApproximationStaysFarWithinItsBoundOfTheLibraryFormula)
{
    double worst = 0.0;
    double worstAngle = 0.0;

    forAnglesAcrossTheFastDomain ([&] (double angle)
    {
        if (const auto difference = std::abs (AllpassCoefficient::approximate (angle) - libraryFormula (angle)); difference > worst)
        {
            worst = difference;
            worstAngle = angle;
        }
    });

    EXPECT_LE (worst, worstDifferenceAllowed) << "at angle " << worstAngle;
}

TEST (AllpassCoefficient, EqualsTheLibraryFormulaBitForBitAcrossTheFastDomain)
{
    int mismatches = 0;

    forAnglesAcrossTheFastDomain ([&] (double angle)
    {
        // The right side of && runs only on a mismatch, so every mismatch is counted but just the
        // first five are printed.
        if (bitsOf (AllpassCoefficient::fromWarpedAngle (angle)) != bitsOf (AllpassCoefficient::fromLibraryTangent (angle)) && mismatches++ < 5)
            ADD_FAILURE() << "angle " << angle;
    });

    EXPECT_EQ (mismatches, 0);
}

TEST (AllpassCoefficient, AnglesNearRoundingBoundariesAndOutsideTheFastDomainFollowTheLibrary)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    // At pi / 4 the tangent is 1 and the coefficient passes through zero. The top of the fast
    // domain is paired with the next double above it, so both sides of the limit are tried.
    const double angles[] { 0.0, -0.0, std::numeric_limits<double>::denorm_min(), pi / 4.0, 0.45 * (double) (float) pi,
                            AllpassCoefficient::fastDomainHighest, std::nextafter (AllpassCoefficient::fastDomainHighest, 2.0),
                            -0.25, 2.5, 1.0e6, infinity, -infinity, std::numeric_limits<double>::quiet_NaN() };

    auto check = [] (double angle)
    {
        SCOPED_TRACE (angle);
        const auto expected = AllpassCoefficient::fromLibraryTangent (angle);
        const auto actual = AllpassCoefficient::fromWarpedAngle (angle);

        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (actual));
        else
            EXPECT_EQ (bitsOf (actual), bitsOf (expected));
    };

    for (const auto angle : angles)
        check (angle);

    const auto hardAngles = anglesWhereTheApproximationAloneRoundsWrongly();
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE (hardAngles.empty()) << "no angle found where the approximation alone rounds differently";

    for (const auto angle : hardAngles)
        check (angle);
}

#if VORTELLINE_STEREO_LANES
TEST (AllpassCoefficient, StereoLanesEqualTheScalarResultForEveryPairing)
{
    const auto hardAngles = anglesWhereTheApproximationAloneRoundsWrongly();
    ASSERT_GE (hardAngles.size(), 2u);
    // The 64 ordered pairs include those where one lane is inside the fast domain and the other is
    // outside or NaN, so a fallback for one lane must not disturb its neighbour.
    const double angles[] { 0.2, 1.1, hardAngles[0], hardAngles[1], pi / 4.0, -0.25, 2.5, std::numeric_limits<double>::quiet_NaN() };

    for (const auto left : angles)
    {
        for (const auto right : angles)
        {
            SCOPED_TRACE (testing::Message() << left << " | " << right);
            // The two results sit in the lower two of the four floats. The unaligned store is
            // needed because the array has no guarantee of 16-byte alignment.
            float lanes[4];
            _mm_storeu_ps (lanes, AllpassCoefficient::fromWarpedAngles (_mm_setr_pd (left, right)));

            EXPECT_EQ (bitsOf (lanes[0]), bitsOf (AllpassCoefficient::fromWarpedAngle (left)));
            EXPECT_EQ (bitsOf (lanes[1]), bitsOf (AllpassCoefficient::fromWarpedAngle (right)));
        }
    }
}
#endif

// Every path the block function can take, on the same angles, against the
// scalar result: the sweep of the fast domain, the hard angles, and values
// outside the domain, at every offset so that each lands in every lane.
TEST (AllpassCoefficient, EveryBlockPathEqualsTheScalarResult)
{
    std::vector<double> angles;
    const auto span = AllpassCoefficient::fastDomainHighest - AllpassCoefficient::fastDomainLowest;
    constexpr int steps = 100'000;

    for (int i = 0; i <= steps; ++i)
        angles.push_back (AllpassCoefficient::fastDomainLowest + span * i / steps);

    for (const auto angle : anglesWhereTheApproximationAloneRoundsWrongly())
        angles.push_back (angle);

    for (const auto angle : { -0.25, 2.5, 1.0e6, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        angles.push_back (angle);

    using Path = AllpassCoefficient::Path;
    const std::pair<Path, const char*> paths[] { { Path::avx2, "AVX2" }, { Path::sse2, "SSE2" }, { Path::scalar, "scalar" } };

    if (AllpassCoefficient::fastestPathHere() != Path::avx2)
        std::cout << "[   NOTE   ] this processor has no AVX2: its path falls back to SSE2 here\n";

    for (const auto& [path, name] : paths)
    {
        SCOPED_TRACE (name);

        // In groups of four, an angle at index k lands in lane (k - offset) % 4: index 5 goes
        // through lanes 1, 0, 3 and 2. The count shrinks as the offset grows, so the four lengths
        // also leave each possible remainder after the last full group.
        for (size_t offset = 0; offset < 4; ++offset)
        {
            const auto count = (int) (angles.size() - offset);
            std::vector<float> coefficients ((size_t) count);
            AllpassCoefficient::fromWarpedAnglesAlong (path, angles.data() + offset, coefficients.data(), count);
            int mismatches = 0;

            for (int i = 0; i < count; ++i)
            {
                const auto expected = AllpassCoefficient::fromWarpedAngle (angles[offset + (size_t) i]);
                const auto same = std::isnan (expected) ? std::isnan (coefficients[(size_t) i])
                                                        : bitsOf (coefficients[(size_t) i]) == bitsOf (expected);

                if (! same && mismatches++ < 5)
                    ADD_FAILURE() << "angle " << angles[offset + (size_t) i] << " at offset " << offset;
            }

            EXPECT_EQ (mismatches, 0);
        }
    }
}
