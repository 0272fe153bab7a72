#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Two triangle waves in [-1, +1], the second half a cycle ahead of the first,
// at a rate that glides exponentially to each new target.
class TriangleLfo
{
public:
    explicit TriangleLfo (double initialRateHz) noexcept;

    void prepare (double sampleRate) noexcept;

    // Writes samples 0..numSamples-1 of channels 0 and 1 and advances the
    // oscillator by numSamples steps.
    void generate (juce::AudioBuffer<double>& output, int numSamples) noexcept;

    void setRateTarget (double rateHz) noexcept { rate.setTargetValue (rateHz); }

    double getPhase() const noexcept { return phase; }
    double getCurrentRate() const noexcept { return rate.getCurrentValue(); }
    double getRateTarget() const noexcept { return rate.getTargetValue(); }

private:
    static constexpr double rampSeconds = 0.02;

    static double triangleAt (double cyclePosition) noexcept;

    template <typename NextIncrement>
    void fillTriangles (double* first, double* second, int numSamples, NextIncrement nextIncrement) noexcept;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> rate { 1.0 };
    double phase = 0.0;
    double phaseIncrement = 0.0;
    double inverseSampleRate = 1.0;
    double phaseOffset = 0.5;
};
