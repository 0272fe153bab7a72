#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// Looks after a device that is not there yet or stops on its own: the
// device the application was told or last left to play through, when its
// sound server starts after the application (a login race), and a device
// lost while playing, as a JACK device is when its server quits or is
// restarted, or an ALSA device whose sound server behind it went away.
// A lost device is closed, so that the window says none is open and
// choosing it again opens it anew. Either is opened again every two seconds
// while its audio system lists it (an ALSA plug-in's device is listed while
// its server is away: the open fails until it is back). A device the user
// chooses meanwhile ends the wait.
class LostDeviceReconnector : private juce::Timer
{
public:
    LostDeviceReconnector (juce::AudioDeviceManager& devices, int inputChannels, int outputChannels);

    // At start, with the setup in the form the device manager saves (null
    // for none): unless that setup is playing, the device code's own
    // fallback is closed and the setup is waited for. With no setup and no
    // device open, the audio system's default device is waited for. A device
    // already lost is left to deviceStateChanged. True when it waits.
    bool waitFor (std::unique_ptr<juce::XmlElement> setup);

    // Called whenever the device manager reports a change.
    void deviceStateChanged();

    bool isWaitingForLostDevice() const { return isTimerRunning() && awaitingLostDevice; }

private:
    static constexpr int retryIntervalMilliseconds = 2000;

    void timerCallback() override;
    void startWaiting (std::unique_ptr<juce::XmlElement> setup, bool lost);
    void stopWaiting();
    bool isPlaying (const juce::XmlElement& setup) const;
    std::unique_ptr<juce::XmlElement> setupOfCurrentDevice() const;
    void openAwaitedSetupIfListed();

    juce::AudioDeviceManager& devices;
    const int inputChannels, outputChannels;
    std::unique_ptr<juce::XmlElement> awaited;
    bool awaitingLostDevice = false;
};
