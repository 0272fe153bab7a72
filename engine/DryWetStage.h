#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Keeps an effect's input and blends it back into the effect's output:
// out = (wet + dry) * outputGain, per channel and sample.
class DryWetStage
{
public:
    explicit DryWetStage (float gainAfterBlend) noexcept;

    void prepare (int samplesPerBlock);

    // Forgets the input kept last, as prepare leaves the stage.
    void clearDry() noexcept;

    void captureDry (const juce::AudioBuffer<float>& block) noexcept;
    void mixBack (juce::AudioBuffer<float>& block) noexcept;

private:
    static constexpr int maxChannels = 2;

    juce::AudioBuffer<float> dryBuffer;
    float outputGain;
};
