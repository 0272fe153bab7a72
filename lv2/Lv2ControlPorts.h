#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>
#include <optional>
#include <vector>

// The control ports a host writes and reads: one a parameter, the enabled
// port (the processor's own bypass, so the editor's footswitch and the host
// switch the same thing), free-wheeling and the latency the plug-in reports.
// Values are taken at each run, from the audio thread.
class Lv2ControlPorts
{
public:
    explicit Lv2ControlPorts (juce::AudioProcessor& processor);

    // False for a port that is none of these.
    bool connect (uint32_t port, void* data) noexcept;

    // Hands the processor every value the host changed since the last run.
    // A value that is not finite is no setting and changes nothing.
    void takeHostChanges() noexcept;

    // Called after the processor restored a state: at the next run, a port
    // still holding the value it held now keeps the state's value; a port
    // the host wrote since wins, as a host's automation must.
    void keepRestoredValuesOfUnchangedPorts() noexcept;

    void reportLatency() const noexcept;

private:
    struct ParameterPort
    {
        juce::RangedAudioParameter* parameter = nullptr;
        const float* value = nullptr;
        // What the host wrote last, as taken; NaN before the first run, so
        // that the first run takes every port's value.
        float taken = std::numeric_limits<float>::quiet_NaN();
        // The port's value when a state was restored, if it was connected.
        std::optional<float> atRestore;
    };

    static void notifyListenersOnce (juce::AudioProcessorParameter& parameter);
    void take (ParameterPort& port, float value) noexcept;
    void takeEnabled() noexcept;
    void takeFreeWheeling() noexcept;

    juce::AudioProcessor& processor;
    std::vector<ParameterPort> parameterPorts;
    bool restoredSinceLastRun = false;

    const float* enabled = nullptr;
    std::optional<bool> enabledTaken;
    const float* freeWheeling = nullptr;
    std::optional<bool> freeWheelingTaken;
    float* latency = nullptr;
};
