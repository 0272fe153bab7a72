#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string_view>

// Turns raw triangles into a stage's modulation: (x + 1) / 2 scaled by the
// stage's depth, which glides linearly to each new target.
class ModulationDepth
{
public:
    static constexpr std::string_view phaserKey { "p" };
    static constexpr std::string_view chorusKey { "c" };

    ModulationDepth (double initialPhaserDepth, double initialChorusDepth) noexcept;

    void prepare (double sampleRate) noexcept;

    // Ends any glide: both depths stand at their targets.
    void skipToTargets() noexcept;

    // Maps channels 0 and 1 of the buffer to [0, 1] and scales them by the
    // depth that the key names. One smoother serves both channels, so a ramp
    // moves 2 * numSamples steps per call.
    void shape (juce::AudioBuffer<double>& modulation, int numSamples, std::string_view stageKey) noexcept;

    void setPhaserDepthTarget (double depthHz) noexcept { phaserDepth.setTargetValue (depthHz); }
    void setChorusDepthTarget (double depthSeconds) noexcept { chorusDepth.setTargetValue (depthSeconds); }

    double getPhaserDepthTarget() const noexcept { return phaserDepth.getTargetValue(); }
    double getChorusDepthTarget() const noexcept { return chorusDepth.getTargetValue(); }

private:
    using LinearSmoother = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    static constexpr double phaserRampSeconds = 0.02;
    static constexpr double chorusRampSeconds = 0.2;

    static constexpr int depthChannels = 2;
    static constexpr double triangleOffset = 1.0;
    static constexpr double halving = 0.5;

    static void mapToUnitRange (double* samples, int numSamples) noexcept;
    static void mapToUnitRangeAndScale (double* samples, int numSamples, double depth) noexcept;

    LinearSmoother phaserDepth;
    LinearSmoother chorusDepth;
};
