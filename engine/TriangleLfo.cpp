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

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t0 = triangleAt (phase);
        const auto t1 = triangleAt (phase + phaseOffset);

        phaseIncrement = rate.getNextValue() * inverseSampleRate;
        const auto advanced = phaseIncrement + phase;
        phase = advanced - std::trunc (advanced);

        first[i] = t0;
        second[i] = t1;
    }
}
