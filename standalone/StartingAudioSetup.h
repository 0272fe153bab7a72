#pragma once

#include "StandaloneOptions.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The audio setup the application starts with, in the form the device
// manager saves and restores: the last run's, unless the command line names
// an audio system or device; on a first start, a running JACK server's sound
// card ports, as JACK users expect of a standalone effect.
class StartingAudioSetup
{
public:
    static const juce::String jackSystem;

    // Why the command line's setup cannot be started with.
    enum class Problem
    {
        none,
        // No such audio system, or no such device on a system that lists its devices.
        badOption,
        // The audio system asked for has no device at all.
        noDevice
    };

    struct DeviceNames
    {
        juce::String input, output;
    };

    // The setup to start with, or null to start as the last run left it
    // (the device code's own default when there is none). Null too, with a
    // line for the user in error, when the command line names what is not
    // there. A JACK server that is not running yet is waited for: the setup
    // then names the device asked for, or none for the server's defaults.
    // The types are the audio systems as the device manager has them,
    // scanned.
    static std::unique_ptr<juce::XmlElement> choose (const StandaloneOptions& options,
                                                     const juce::XmlElement* saved,
                                                     const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                     juce::String& error,
                                                     Problem& problem);

    // The audio systems' devices, a line each, for --list-devices.
    static juce::String describeDevices (const juce::OwnedArray<juce::AudioIODeviceType>& types);

    // Whether a scanned audio system lists any device.
    static bool hasDevices (const juce::AudioIODeviceType& type);

    // A rate or buffer size of 0 is the device's own.
    static std::unique_ptr<juce::XmlElement> setupOf (const juce::String& typeName,
                                                      const juce::String& inputDevice,
                                                      const juce::String& outputDevice,
                                                      double sampleRate = 0.0,
                                                      int bufferSize = 0);
    static juce::String typeOf (const juce::XmlElement& setup);
    static DeviceNames deviceNamesOf (const juce::XmlElement& setup);

    // A setup waited for, with the devices the scanned type lists of those it
    // names (its default devices when it names none), or null while the type
    // lists none of them.
    static std::unique_ptr<juce::XmlElement> listedPartOf (const juce::XmlElement& setup,
                                                           const juce::AudioIODeviceType& type);

private:
    static juce::AudioIODeviceType* findType (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                              const juce::String& name);
    static juce::AudioIODeviceType* findTypeListing (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                     const juce::String& device);
    static DeviceNames defaultDevicesOf (const juce::AudioIODeviceType& type);
    static std::unique_ptr<juce::XmlElement> defaultSetupOf (const juce::AudioIODeviceType& type);
    static std::unique_ptr<juce::XmlElement> setupWithDevice (const juce::AudioIODeviceType& type,
                                                              const juce::String& device,
                                                              juce::String& error);
};
