/*
 * Turns the command line's audio options and the saved setup into the XML that the device manager
 * restores from, or into an error line. choose() settles on an audio system first and on a device
 * in it second; the default route and the named-device route both end in setupOf(), which builds
 * the XML. A null result has two meanings, told apart by whether error was filled. Nothing is kept
 * between calls: device names are asked of the types passed in, which must have been scanned
 * beforehand.
 */
#include "StartingAudioSetup.h"

namespace
{
// The names the device manager's saved setup uses.
const juce::Identifier setupTag { "DEVICESETUP" };
// The device manager looks these attributes up by name, so a changed spelling would lose the
// choice without an error.
const juce::Identifier typeAttribute { "deviceType" };
const juce::Identifier inputAttribute { "audioInputDeviceName" };
const juce::Identifier outputAttribute { "audioOutputDeviceName" };

juce::String lowerCase (const juce::AudioIODeviceType& type)
{
    return type.getTypeName().toLowerCase();
}
} // namespace

const juce::String StartingAudioSetup::jackSystem { "JACK" };

std::unique_ptr<juce::XmlElement> StartingAudioSetup::choose (const StandaloneOptions& options,
                                                              const juce::XmlElement* saved,
                                                              const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                              juce::String& error)
{
    if (options.audioSystem.isEmpty() && options.device.isEmpty())
    {
        const auto* jack = findType (types, jackSystem);

        // A saved setup wins even over a running JACK server. JACK must also list a device, since
        // the type can be present in the build while no server runs.
        if (saved == nullptr && jack != nullptr && hasDevices (*jack))
            return defaultSetupOf (*jack);

        return nullptr;
    }

    // A named system confines the search to itself; a device alone picks the first system that
    // lists it. With both given, a device that only another system has ends as an error from
    // setupWithDevice().
    const auto* type = options.audioSystem.isNotEmpty() ? findType (types, options.audioSystem)
                                                        : findTypeListing (types, options.device);

    if (type == nullptr)
    {
        error = options.audioSystem.isNotEmpty() ? "this build has no " + options.audioSystem + " audio"
                                                 : "no audio system has a device named \"" + options.device + "\" (see --list-devices)";
        return nullptr;
    }

    // Checked before the device name, so that a stopped JACK server is reported as such and not as
    // an unknown device.
    if (! hasDevices (*type))
    {
        error = type->getTypeName() == jackSystem ? juce::String ("no JACK server is running: start one, or choose --audio alsa")
                                                  : "no " + type->getTypeName() + " audio device is available";
        return nullptr;
    }

    if (options.device.isEmpty())
        return defaultSetupOf (*type);

    return setupWithDevice (*type, options.device, error);
}

juce::String StartingAudioSetup::describeDevices (const juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::String lines;

    for (const auto* type : types)
    {
        const auto inputs = type->getDeviceNames (true);
        const auto outputs = type->getDeviceNames (false);
        // mergeArray() adds only names that are not there yet, so a device that both plays and
        // records gets one line, not two.
        auto names = outputs;
        names.mergeArray (inputs);

        if (names.isEmpty())
            lines << lowerCase (*type) << ": no device" << (type->getTypeName() == jackSystem ? " (no server is running)" : "") << "\n";

        for (const auto& name : names)
        {
            // Each name came from at least one of the two lists, so one that does not record must
            // play: a name found in outputs alone ends in "(output)".
            const auto plays = outputs.contains (name);
            const auto records = inputs.contains (name);
            lines << lowerCase (*type) << ": " << name << " ("
                  << (plays && records ? "input and output" : (records ? "input" : "output")) << ")\n";
        }
    }

    return lines;
}

juce::AudioIODeviceType* StartingAudioSetup::findType (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                       const juce::String& name)
{
    // The comparison is case-sensitive: "alsa" does not find "ALSA".
    for (auto* type : types)
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

juce::AudioIODeviceType* StartingAudioSetup::findTypeListing (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                              const juce::String& device)
{
    // The whole name must match, case included. When two systems list the same name, the earlier
    // one in types wins.
    for (auto* type : types)
        if (type->getDeviceNames (false).contains (device) || type->getDeviceNames (true).contains (device))
            return type;

    return nullptr;
}

bool StartingAudioSetup::hasDevices (const juce::AudioIODeviceType& type)
{
    return ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::setupOf (const juce::AudioIODeviceType& type,
                                                               const juce::String& inputDevice,
                                                               const juce::String& outputDevice)
{
    auto setup = std::make_unique<juce::XmlElement> (setupTag);
    setup->setAttribute (typeAttribute, type.getTypeName());
    setup->setAttribute (inputAttribute, inputDevice);
    setup->setAttribute (outputAttribute, outputDevice);
    return setup;
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::defaultSetupOf (const juce::AudioIODeviceType& type)
{
    const auto defaultOf = [&type] (bool forInput)
    {
        // The default index can be -1 where a direction has no devices; StringArray then gives an
        // empty string, which leaves that direction without a device.
        return type.getDeviceNames (forInput)[type.getDefaultDeviceIndex (forInput)];
    };

    return setupOf (type, defaultOf (true), defaultOf (false));
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::setupWithDevice (const juce::AudioIODeviceType& type,
                                                                       const juce::String& device,
                                                                       juce::String& error)
{
    // A device that only plays (or only records) is used for that alone.
    const auto inputs = type.getDeviceNames (true);
    const auto outputs = type.getDeviceNames (false);

    if (! inputs.contains (device) && ! outputs.contains (device))
    {
        auto names = outputs;
        names.mergeArray (inputs);
        error = "no " + type.getTypeName() + " device named \"" + device + "\"; there are: " + names.joinIntoString (", ");
        return nullptr;
    }

    // A device found among the outputs only gives an empty input name and itself as output. The
    // check above guarantees that at least one of the two is filled.
    return setupOf (type, inputs.contains (device) ? device : juce::String(), outputs.contains (device) ? device : juce::String());
}
