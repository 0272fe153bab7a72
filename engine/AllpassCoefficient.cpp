#include "AllpassCoefficient.h"

#include <juce_core/juce_core.h>

#include <cmath>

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

bool isInFastDomain (double warpedAngle) noexcept
{
    return warpedAngle >= AllpassCoefficient::fastDomainLowest && warpedAngle <= AllpassCoefficient::fastDomainHighest;
}

// A double rounds to the same float as every value within the error bound
// of it exactly when both ends of that interval do, since rounding is
// monotonic. Fails for NaN.
bool roundsLikeItsNeighbourhood (double approximation) noexcept
{
    return juce::exactlyEqual ((float) (approximation - AllpassCoefficient::approximationErrorBound),
                               (float) (approximation + AllpassCoefficient::approximationErrorBound));
}
} // namespace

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
    const auto decided = (_mm_movemask_ps (_mm_cmpeq_ps (lower, upper)) & _mm_movemask_pd (inDomain)) == StereoLanes::bothLanesMask;

    if (decided)
        return _mm_cvtpd_ps (approximation);

    return _mm_setr_ps (fromWarpedAngle (StereoLanes::left (warpedAngles)), fromWarpedAngle (StereoLanes::right (warpedAngles)), 0.0f, 0.0f);
}
#endif
