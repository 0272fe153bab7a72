#include "TriangleLfo.h"

#include <cmath>

TriangleLfo::TriangleLfo (double initialRateHz) noexcept
{
    rate.setTargetValue (initialRateHz);
}

void TriangleLfo::prepare (double sampleRate) noexcept
{
    rate.reset ((int) std::floor (sampleRate * rampSeconds));
    inverseSampleRate = 1.0 / sampleRate;
}

void TriangleLfo::restart() noexcept
{
    rate.setCurrentAndTargetValue (rate.getTargetValue());
    phase = 0.0;
    phaseIncrement = 0.0;
}

namespace
{
// Below these magnitudes a conversion to an integer and back is exact, so it
// truncates as the library does; larger values (and NaN) take the library.
constexpr double exactInt32Below = 2147483648.0;
constexpr double exactInt64Below = 9223372036854775808.0;
} // namespace

double TriangleLfo::triangleAt (double cyclePosition) noexcept
{
    return 4.0 * std::abs (cyclePosition - std::floor (cyclePosition + 0.5)) - 1.0;
}

// The position stays in [0, 1), where the library's truncation is a call
// that costs more than the rest of the step.
double TriangleLfo::wrapIntoCycle (double advanced) noexcept
{
    // The library's truncation keeps the sign, of a zero too.
    if (std::abs (advanced) < exactInt64Below)
        return advanced - std::copysign ((double) (juce::int64) advanced, advanced);

    return advanced - std::trunc (advanced);
}

#if VORTELLINE_STEREO_LANES
__m128d TriangleLfo::trianglesAt (__m128d cyclePositions) noexcept
{
    const auto shifted = _mm_add_pd (cyclePositions, _mm_set1_pd (0.5));
    const auto signBit = _mm_set1_pd (-0.0);
    const auto magnitudes = _mm_andnot_pd (signBit, shifted);

    if (_mm_movemask_pd (_mm_cmplt_pd (magnitudes, _mm_set1_pd (exactInt32Below))) != StereoLanes::bothLanesMask)
        return _mm_set_pd (triangleAt (StereoLanes::right (cyclePositions)), triangleAt (StereoLanes::left (cyclePositions)));

    // Truncation, then one down where it went up: the floor.
    const auto truncated = _mm_cvtepi32_pd (_mm_cvttpd_epi32 (shifted));
    const auto floors = _mm_sub_pd (truncated, _mm_and_pd (_mm_cmpgt_pd (truncated, shifted), _mm_set1_pd (1.0)));

    const auto distances = _mm_andnot_pd (signBit, _mm_sub_pd (cyclePositions, floors));
    return _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (4.0), distances), _mm_set1_pd (1.0));
}
#endif

void TriangleLfo::generate (juce::AudioBuffer<double>& output, int numSamples) noexcept
{
    auto* first = output.getWritePointer (0);
    auto* second = output.getWritePointer (1);

    // Outside a ramp the smoother hands out its target at every step, so the
    // increment is the same for the whole block.
    if (rate.isSmoothing())
    {
        fillTriangles (first, second, numSamples, [this] { return rate.getNextValue() * inverseSampleRate; });
    }
    else
    {
        const auto increment = rate.getTargetValue() * inverseSampleRate;
        fillTriangles (first, second, numSamples, [increment] { return increment; });
    }
}

template <typename NextIncrement>
void TriangleLfo::fillTriangles (double* first, double* second, int numSamples, NextIncrement nextIncrement) noexcept
{
    auto position = phase;
    auto increment = phaseIncrement;

    for (int i = 0; i < numSamples; ++i)
    {
       #if VORTELLINE_STEREO_LANES
        const auto both = trianglesAt (_mm_set_pd (position + phaseOffset, position));
        const auto t0 = StereoLanes::left (both);
        const auto t1 = StereoLanes::right (both);
       #else
        const auto t0 = triangleAt (position);
        const auto t1 = triangleAt (position + phaseOffset);
       #endif

        increment = nextIncrement();
        position = wrapIntoCycle (increment + position);

        first[i] = t0;
        second[i] = t1;
    }

    phase = position;
    phaseIncrement = increment;
}
