#pragma once

#include "StereoLanes.h"

// The coefficient of a first-order all-pass section for a warped break angle
// w: (tan w - 1) / (tan w + 1), worked out in double with the C library's
// tangent and rounded to float.
//
// The same value is tan (w - pi/4), which a rational approximation finds in
// a fraction of the time of the library call. The approximation's float is
// kept only when no float rounding boundary lies within its error bound of
// it; otherwise (rarely) the library formula decides. Either way the result
// equals the library formula's bit for bit.
class AllpassCoefficient
{
public:
    // Angles from 0 to pi/2 take the fast path; the tests check the error
    // bound over the whole of that range.
    static constexpr double fastDomainLowest = 0.0;
    static constexpr double fastDomainHighest = 1.57079632679489661923;

    // A bound on |approximation - library formula| in the fast domain, a few
    // thousand times the largest difference ever seen there.
    static constexpr double approximationErrorBound = 0x1p-40;

    static float fromWarpedAngle (double warpedAngle) noexcept;
    static float fromLibraryTangent (double warpedAngle) noexcept;
    static double approximate (double warpedAngle) noexcept;

   #if VORTELLINE_STEREO_LANES
    // Both lanes of warpedAngles at once; lanes 0 and 1 of the result.
    static __m128 fromWarpedAngles (__m128d warpedAngles) noexcept;
   #endif

    // fromWarpedAngle for each of count angles, four at a time where the
    // processor has AVX2, two at a time with SSE2, one at a time otherwise:
    // every path gives the same bits.
    static void fromWarpedAngles (const double* warpedAngles, float* coefficients, int count) noexcept;

    enum class Path { avx2, sse2, scalar };
    static Path fastestPathHere() noexcept;
    static void fromWarpedAnglesAlong (Path path, const double* warpedAngles, float* coefficients, int count) noexcept;
};
