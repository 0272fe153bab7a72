#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Looks after a device that stops on its own, as a JACK device does when its
// server quits or is restarted: the device is closed, so that the window says
// none is open and choosing it again opens it anew, and it is opened again by
// itself once its audio system lists it again.
class LostDeviceReconnector : private juce::Timer
{
public:
    explicit LostDeviceReconnector (juce::AudioDeviceManager& devices);

    // Called whenever the device manager reports a change.
    void deviceStateChanged();

    bool isWaitingForLostDevice() const { return isTimerRunning(); }

private:
    static constexpr int retryIntervalMilliseconds = 2000;

    void timerCallback() override;
    bool lostDeviceIsListed() const;

    juce::AudioDeviceManager& devices;
};
