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

double TriangleLfo::triangleAt (double cyclePosition) noexcept
{
    return 4.0 * std::abs (cyclePosition - std::floor (cyclePosition + 0.5)) - 1.0;
}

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
        const auto t0 = triangleAt (position);
        const auto t1 = triangleAt (position + phaseOffset);

        increment = nextIncrement();
        const auto advanced = increment + position;
        position = advanced - std::trunc (advanced);

        first[i] = t0;
        second[i] = t1;
    }

    phase = position;
    phaseIncrement = increment;
}
