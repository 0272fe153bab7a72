/*
 * Turns a device that closed by itself into a repeated search for it. A change report closes the
 * dead device and starts the timer; each tick rescans and, once a saved name is listed, restarts
 * the last device. The running timer is the only record that a device is awaited.
 */
#include "LostDeviceReconnector.h"

LostDeviceReconnector::LostDeviceReconnector (juce::AudioDeviceManager& deviceManager)
    : devices (deviceManager)
{
}

void LostDeviceReconnector::deviceStateChanged()
{
    auto* device = devices.getCurrentAudioDevice();

    // A device the user chose is open until the manager closes it; one that
    // closed under the manager was lost.
    if (device != nullptr && ! device->isOpen())
    {
        devices.closeAudioDevice();
        startTimer (retryIntervalMilliseconds);
    }
    else if (device != nullptr)
    {
        // Reached with an open device. With none at all neither branch runs, so a wait under way
        // goes on.
        stopTimer();
    }
}

void LostDeviceReconnector::timerCallback()
{
    if (devices.getCurrentAudioDevice() != nullptr)
    {
        stopTimer();
        return;
    }

    if (lostDeviceIsListed())
        devices.restartLastAudioDevice();
}

bool LostDeviceReconnector::lostDeviceIsListed() const
{
    auto* type = devices.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return false;

    // Device names come from the latest scan, so without this a returning device would stay
    // unseen.
    type->scanForDevices();
    const auto setup = devices.getAudioDeviceSetup();
    return type->getDeviceNames (false).contains (setup.outputDeviceName)
        || type->getDeviceNames (true).contains (setup.inputDeviceName);
}
