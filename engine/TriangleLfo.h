#pragma once

#include "StereoLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Two triangle waves in [-1, +1], the second half a cycle ahead of the first,
// at a rate that glides exponentially to each new target.
class TriangleLfo
{
public:
    explicit TriangleLfo (double initialRateHz) noexcept;

    void prepare (double sampleRate) noexcept;

    // Back to the first step of the cycle, the rate at its target, as the
    // oscillator starts when first prepared.
    void restart() noexcept;

    // Writes samples 0..numSamples-1 of channels 0 and 1 and advances the
    // oscillator by numSamples steps.
    void generate (juce::AudioBuffer<double>& output, int numSamples) noexcept;

    void setRateTarget (double rateHz) noexcept { rate.setTargetValue (rateHz); }

    double getPhase() const noexcept { return phase; }
    double getCurrentRate() const noexcept { return rate.getCurrentValue(); }
    double getRateTarget() const noexcept { return rate.getTargetValue(); }

    // The wave at a position in cycles, and the position moved back into
    // [0, 1) after a step.
    static double triangleAt (double cyclePosition) noexcept;
    static double wrapIntoCycle (double advanced) noexcept;

   #if VORTELLINE_STEREO_LANES
    // triangleAt for both lanes at once, bit for bit.
    static __m128d trianglesAt (__m128d cyclePositions) noexcept;
   #endif

private:
    static constexpr double rampSeconds = 0.02;

    template <typename NextIncrement>
    void fillTriangles (double* first, double* second, int numSamples, NextIncrement nextIncrement) noexcept;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> rate { 1.0 };
    double phase = 0.0;
    double phaseIncrement = 0.0;
    double inverseSampleRate = 1.0;
    double phaseOffset = 0.5;
};
