#include "LostDeviceReconnector.h"

#include "StartingAudioSetup.h"

LostDeviceReconnector::LostDeviceReconnector (juce::AudioDeviceManager& deviceManager, int inputs, int outputs)
    : devices (deviceManager),
      inputChannels (inputs),
      outputChannels (outputs)
{
}

bool LostDeviceReconnector::waitFor (std::unique_ptr<juce::XmlElement> setup)
{
    auto* device = devices.getCurrentAudioDevice();

    // A device lost before the window listened is followed as any lost one.
    if (device != nullptr && ! device->isOpen())
        return false;

    if (device != nullptr && (setup == nullptr || isPlaying (*setup)))
        return false;

    if (setup == nullptr)
    {
        if (devices.getCurrentAudioDeviceType().isEmpty())
            return false;

        setup = StartingAudioSetup::setupOf (devices.getCurrentAudioDeviceType(), {}, {});
    }

    // Another device than the one asked for would play from a speaker the
    // user did not choose.
    startWaiting (std::move (setup), false);
    return true;
}

void LostDeviceReconnector::deviceStateChanged()
{
    auto* device = devices.getCurrentAudioDevice();

    // A device the user chose is open until the manager closes it; one that
    // closed under the manager was lost.
    if (device != nullptr && ! device->isOpen())
        startWaiting (setupOfCurrentDevice(), true);
    else if (device != nullptr)
        stopWaiting();
}

void LostDeviceReconnector::timerCallback()
{
    if (devices.getCurrentAudioDevice() != nullptr)
        stopWaiting();
    else
        openAwaitedSetupIfListed();
}

void LostDeviceReconnector::startWaiting (std::unique_ptr<juce::XmlElement> setup, bool lost)
{
    // Kept here: the device manager forgets the names of a device that
    // failed to open.
    awaited = std::move (setup);
    awaitingLostDevice = lost;
    devices.closeAudioDevice();
    startTimer (retryIntervalMilliseconds);
}

void LostDeviceReconnector::stopWaiting()
{
    awaited = nullptr;
    awaitingLostDevice = false;
    stopTimer();
}

bool LostDeviceReconnector::isPlaying (const juce::XmlElement& setup) const
{
    const auto playing = devices.getAudioDeviceSetup();
    const auto wanted = StartingAudioSetup::deviceNamesOf (setup);

    return devices.getCurrentAudioDeviceType() == StartingAudioSetup::typeOf (setup)
        && (wanted.input.isEmpty() || wanted.input == playing.inputDeviceName)
        && (wanted.output.isEmpty() || wanted.output == playing.outputDeviceName);
}

std::unique_ptr<juce::XmlElement> LostDeviceReconnector::setupOfCurrentDevice() const
{
    const auto current = devices.getAudioDeviceSetup();
    return StartingAudioSetup::setupOf (devices.getCurrentAudioDeviceType(), current.inputDeviceName, current.outputDeviceName,
                                        current.sampleRate, current.bufferSize);
}

void LostDeviceReconnector::openAwaitedSetupIfListed()
{
    if (awaited == nullptr)
        return;

    for (auto* type : devices.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != StartingAudioSetup::typeOf (*awaited))
            continue;

        type->scanForDevices();

        if (const auto listed = StartingAudioSetup::listedPartOf (*awaited, *type))
            devices.initialise (inputChannels, outputChannels, listed.get(), false);

        return;
    }
}
