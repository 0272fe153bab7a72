/*
 * Turns warped angles into all-pass coefficients one, two or four at a time, with results that
 * must agree bit for bit. Each width evaluates the same rational in the same order of operations,
 * then checks that the angle is in the fast domain and that the error bound cannot change the
 * float; whatever fails goes to fromLibraryTangent. The batch call starts on the widest path the
 * processor offers and leaves the remainder to narrower ones, ending in the scalar
 * fromWarpedAngle.
 */
#include "AllpassCoefficient.h"

#include <juce_core/juce_core.h>

#include <cmath>

#if VORTELLINE_STEREO_LANES && (defined(__GNUC__) || defined(_MSC_VER))
 #define VORTELLINE_AVX2_PATH 1
 #include <immintrin.h>
 #if defined(_MSC_VER) && ! defined(__clang__)
  #include <intrin.h>
  #define VORTELLINE_TARGET_AVX2
 #else
  // Lets a single function use AVX2 while the rest of the file keeps its baseline target, so that
  // function may run only where hasAvx2 is true.
  #define VORTELLINE_TARGET_AVX2 __attribute__ ((target ("avx2")))
 #endif
#else
 #define VORTELLINE_AVX2_PATH 0
#endif

namespace
{
constexpr double quarterPi = 0.78539816339744830962;

// tan y = y + y^3 P(y^2) / Q(y^2) for |y| <= pi/4, with Q monic
// (the Cody-Waite rational also used by the Cephes library).
constexpr double p0 = -1.30936939181383777646e4;
constexpr double p1 = 1.15351664838587416140e6;
constexpr double p2 = -1.79565251976484877988e7;
constexpr double q1 = 1.36812963470692954678e4;
constexpr double q2 = -1.32089234440210967447e6;
constexpr double q3 = 2.50083801823357915839e7;
constexpr double q4 = -5.38695755929454629881e7;

// NaN fails both comparisons and so ends up at the library formula.
bool isInFastDomain (double warpedAngle) noexcept
{
    return warpedAngle >= AllpassCoefficient::fastDomainLowest && warpedAngle <= AllpassCoefficient::fastDomainHighest;
}

// A double rounds to the same float as every value within the error bound
// of it exactly when both ends of that interval do, since rounding is
// monotonic. Fails for NaN.
bool roundsLikeItsNeighbourhood (double approximation) noexcept
{
    // Between 0.5 and 1 floats lie 2^-24 apart and the interval is 2^-39 wide, so about one value
    // in 32768 fails. An angle of quarterPi approximates to 0, whose ends -2^-40 and 2^-40 differ
    // as floats, so it fails too.
    return juce::exactlyEqual ((float) (approximation - AllpassCoefficient::approximationErrorBound),
                               (float) (approximation + AllpassCoefficient::approximationErrorBound));
}
constexpr int avx2Lanes = 4;
constexpr int sse2Lanes = 2;

#if VORTELLINE_AVX2_PATH
bool processorHasAvx2() noexcept
{
   #if defined(_MSC_VER) && ! defined(__clang__)
    // AVX2 in the processor, and the YMM registers saved by the system.
    constexpr int osxsaveAndAvx = (1 << 27) | (1 << 28);
    constexpr int avx2 = 1 << 5;
    constexpr unsigned ymmState = 0x6;
    int registers[4] {};
    __cpuid (registers, 1);

    // The order matters: _xgetbv is an illegal instruction unless the OSXSAVE bit is set, and the
    // short circuit keeps it from running then.
    if ((registers[2] & osxsaveAndAvx) != osxsaveAndAvx || (_xgetbv (0) & ymmState) != ymmState)
        return false;

    __cpuidex (registers, 7, 0);
    return (registers[1] & avx2) != 0;
   #else
    // Run as a static initialiser, possibly before the compiler's own one
    // that fills in what the processor supports.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
   #endif
}

// Reads as false until this initialiser has run, so an earlier static initialiser would merely get
// the SSE2 path, with the same bits.
const bool hasAvx2 = processorHasAvx2();

// The same rational, operations and order as the scalar and SSE2 paths, in
// four lanes; lanes whose float rounding the bound cannot settle, or outside
// the fast domain, take the scalar path one by one.
VORTELLINE_TARGET_AVX2 void fourFromWarpedAngles (const double* warpedAngles, float* coefficients) noexcept
{
    const auto angles = _mm256_loadu_pd (warpedAngles);
    const auto y = _mm256_sub_pd (angles, _mm256_set1_pd (quarterPi));
    const auto z = _mm256_mul_pd (y, y);
    const auto p = _mm256_add_pd (_mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (p0), z), _mm256_set1_pd (p1)), z),
                                  _mm256_set1_pd (p2));
    auto q = _mm256_add_pd (z, _mm256_set1_pd (q1));
    q = _mm256_add_pd (_mm256_mul_pd (q, z), _mm256_set1_pd (q2));
    q = _mm256_add_pd (_mm256_mul_pd (q, z), _mm256_set1_pd (q3));
    q = _mm256_add_pd (_mm256_mul_pd (q, z), _mm256_set1_pd (q4));
    const auto approximation = _mm256_add_pd (y, _mm256_mul_pd (y, _mm256_div_pd (_mm256_mul_pd (z, p), q)));

    const auto bound = _mm256_set1_pd (AllpassCoefficient::approximationErrorBound);
    const auto lower = _mm256_cvtpd_ps (_mm256_sub_pd (approximation, bound));
    const auto upper = _mm256_cvtpd_ps (_mm256_add_pd (approximation, bound));
    const auto inDomain = _mm256_and_pd (_mm256_cmp_pd (angles, _mm256_set1_pd (AllpassCoefficient::fastDomainLowest), _CMP_GE_OQ),
                                         _mm256_cmp_pd (angles, _mm256_set1_pd (AllpassCoefficient::fastDomainHighest), _CMP_LE_OQ));
    // Bit n stands for lane n in both masks. If only lane 2 straddles a rounding boundary and all
    // angles are in the domain, 1011 & 1111 leaves 1011 and lane 2 alone is redone.
    const auto decided = _mm_movemask_ps (_mm_cmpeq_ps (lower, upper)) & _mm256_movemask_pd (inDomain);

    // All four lanes are stored first and undecided ones overwritten below. That loop reads
    // warpedAngles again, so the two arrays must not overlap.
    _mm_storeu_ps (coefficients, _mm256_cvtpd_ps (approximation));

    if (decided != (1 << avx2Lanes) - 1)
        for (int lane = 0; lane < avx2Lanes; ++lane)
            if ((decided & (1 << lane)) == 0)
                coefficients[lane] = AllpassCoefficient::fromLibraryTangent (warpedAngles[lane]);
}
#endif
} // namespace

// The reference every path has to match: only the final quotient is narrowed to float. An angle of
// 0 gives t = 0 and a coefficient of -1.
float AllpassCoefficient::fromLibraryTangent (double warpedAngle) noexcept
{
    const auto t = std::tan (warpedAngle);
    return (float) ((t - 1.0) / (t + 1.0));
}

double AllpassCoefficient::approximate (double warpedAngle) noexcept
{
    const auto y = warpedAngle - quarterPi;
    const auto z = y * y;
    const auto p = (p0 * z + p1) * z + p2;
    const auto q = (((z + q1) * z + q2) * z + q3) * z + q4;
    // Adding the correction to y last means rounding errors in p and q arrive scaled down by its
    // size, at most about 0.215 at the ends of the domain.
    return y + y * (z * p / q);
}

float AllpassCoefficient::fromWarpedAngle (double warpedAngle) noexcept
{
    if (isInFastDomain (warpedAngle))
        if (const auto approximation = approximate (warpedAngle); roundsLikeItsNeighbourhood (approximation))
            return (float) approximation;

    return fromLibraryTangent (warpedAngle);
}

#if VORTELLINE_STEREO_LANES
__m128 AllpassCoefficient::fromWarpedAngles (__m128d warpedAngles) noexcept
{
    const auto y = _mm_sub_pd (warpedAngles, _mm_set1_pd (quarterPi));
    const auto z = _mm_mul_pd (y, y);
    const auto p = _mm_add_pd (_mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_set1_pd (p0), z), _mm_set1_pd (p1)), z), _mm_set1_pd (p2));
    auto q = _mm_add_pd (z, _mm_set1_pd (q1));
    q = _mm_add_pd (_mm_mul_pd (q, z), _mm_set1_pd (q2));
    q = _mm_add_pd (_mm_mul_pd (q, z), _mm_set1_pd (q3));
    q = _mm_add_pd (_mm_mul_pd (q, z), _mm_set1_pd (q4));
    const auto approximation = _mm_add_pd (y, _mm_mul_pd (y, _mm_div_pd (_mm_mul_pd (z, p), q)));

    const auto bound = _mm_set1_pd (approximationErrorBound);
    const auto lower = _mm_cvtpd_ps (_mm_sub_pd (approximation, bound));
    const auto upper = _mm_cvtpd_ps (_mm_add_pd (approximation, bound));
    const auto inDomain = _mm_and_pd (_mm_cmpge_pd (warpedAngles, _mm_set1_pd (fastDomainLowest)),
                                      _mm_cmple_pd (warpedAngles, _mm_set1_pd (fastDomainHighest)));
    // The float conversions zero lanes 2 and 3, which therefore compare equal and set bits 2 and
    // 3; the two-bit domain mask removes them.
    const auto decided = (_mm_movemask_ps (_mm_cmpeq_ps (lower, upper)) & _mm_movemask_pd (inDomain)) == StereoLanes::bothLanesMask;

    if (decided)
        return _mm_cvtpd_ps (approximation);

    // One undecided lane sends both through the scalar path; the decided one just gets the same
    // float again.
    return _mm_setr_ps (fromWarpedAngle (StereoLanes::left (warpedAngles)), fromWarpedAngle (StereoLanes::right (warpedAngles)), 0.0f, 0.0f);
}
#endif

AllpassCoefficient::Path AllpassCoefficient::fastestPathHere() noexcept
{
   #if VORTELLINE_AVX2_PATH
    if (hasAvx2)
        return Path::avx2;
   #endif

    return VORTELLINE_STEREO_LANES ? Path::sse2 : Path::scalar;
}

void AllpassCoefficient::fromWarpedAngles (const double* warpedAngles, float* coefficients, int count) noexcept
{
    fromWarpedAnglesAlong (fastestPathHere(), warpedAngles, coefficients, count);
}

// The path is an upper limit: avx2 without processor support falls through to SSE2 where that is
// built in. The index carries on from loop to loop, so 7 angles on the AVX2 path go as 0 to 3,
// then 4 and 5, then 6 alone. A count of zero writes nothing.
void AllpassCoefficient::fromWarpedAnglesAlong (Path path, const double* warpedAngles, float* coefficients, int count) noexcept
{
    int i = 0;

   #if VORTELLINE_AVX2_PATH
    if (path == Path::avx2 && hasAvx2)
        for (; i + avx2Lanes <= count; i += avx2Lanes)
            fourFromWarpedAngles (warpedAngles + i, coefficients + i);
   #endif

   #if VORTELLINE_STEREO_LANES
    if (path != Path::scalar)
        for (; i + sse2Lanes <= count; i += sse2Lanes)
            StereoLanes::storePair (coefficients + i, fromWarpedAngles (_mm_loadu_pd (warpedAngles + i)));
   #endif

    for (; i < count; ++i)
        coefficients[i] = fromWarpedAngle (warpedAngles[i]);
}
