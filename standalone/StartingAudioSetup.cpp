/*
 * Decides which audio setup to start with and builds it as the XML element the device manager
 * restores. The command line's choice is matched against the scanned audio systems, and the result
 * is a setup, a null that leaves the start to the saved state, or a null with an error and a
 * problem. The same helpers write and read the element for LostDeviceReconnector, which keeps one
 * while a device is away and asks listedPartOf on each try what of it can be opened. Throughout,
 * an empty device name means that the direction is unused, or, when both are empty, that the
 * defaults are wanted.
 */
#include "StartingAudioSetup.h"

namespace
{
// The names the device manager's saved setup uses.
const juce::Identifier setupTag { "DEVICESETUP" };
const juce::Identifier typeAttribute { "deviceType" };
const juce::Identifier inputAttribute { "audioInputDeviceName" };
const juce::Identifier outputAttribute { "audioOutputDeviceName" };
const juce::Identifier rateAttribute { "audioDeviceRate" };
const juce::Identifier bufferSizeAttribute { "audioDeviceBufferSize" };

juce::String lowerCase (const juce::AudioIODeviceType& type)
{
    return type.getTypeName().toLowerCase();
}

// Names are compared exactly. The empty result is what setupOf stores for a direction without a
// device.
juce::String listedOrNone (const juce::AudioIODeviceType& type, bool forInput, const juce::String& device)
{
    return type.getDeviceNames (forInput).contains (device) ? device : juce::String();
}
} // namespace

const juce::String StartingAudioSetup::jackSystem { "JACK" };

// A null result has two meanings, which the caller tells apart by problem: with none, nothing was
// asked for and the saved or default setup applies; otherwise error holds the line for the user.
std::unique_ptr<juce::XmlElement> StartingAudioSetup::choose (const StandaloneOptions& options,
                                                              const juce::XmlElement* saved,
                                                              const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                              juce::String& error,
                                                              Problem& problem)
{
    problem = Problem::none;

    if (options.audioSystem.isEmpty() && options.device.isEmpty())
    {
        const auto* jack = findType (types, jackSystem);

        // JACK is preferred only when nothing was saved, so a user who chose another system keeps
        // it on later starts.
        if (saved == nullptr && jack != nullptr && hasDevices (*jack))
            return defaultSetupOf (*jack);

        return nullptr;
    }

    // A named system settles the type even if it does not list the device. Without one, the device
    // has to be listed now: "--device system" fails while no type lists it, whereas "--audio jack
    // --device system" goes on to the wait for JACK below.
    const auto* type = options.audioSystem.isNotEmpty() ? findType (types, options.audioSystem)
                                                        : findTypeListing (types, options.device);

    if (type == nullptr)
    {
        error = options.audioSystem.isNotEmpty() ? "this build has no " + options.audioSystem + " audio"
                                                 : "no audio system has a device named \"" + options.device + "\" (see --list-devices)";
        problem = Problem::badOption;
        return nullptr;
    }

    // A JACK server lists its devices only once it runs; until then, what
    // was asked for is waited for.
    if (! hasDevices (*type) && type->getTypeName() == jackSystem)
        return setupOf (jackSystem, options.device, options.device);

    // JACK without devices has already returned, so this is reached for the other systems alone.
    if (! hasDevices (*type))
    {
        error = "no " + type->getTypeName() + " audio device is available";
        problem = Problem::noDevice;
        return nullptr;
    }

    if (options.device.isEmpty())
        return defaultSetupOf (*type);

    // This can fail only when the system was named too, since a type found by its device lists
    // that device.
    auto setup = setupWithDevice (*type, options.device, error);

    if (setup == nullptr)
        problem = Problem::badOption;

    return setup;
}

juce::String StartingAudioSetup::describeDevices (const juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::String lines;

    for (const auto* type : types)
    {
        const auto inputs = type->getDeviceNames (true);
        const auto outputs = type->getDeviceNames (false);
        auto names = outputs;
        // Merging adds only names not yet present, so a device that does both gets one line.
        // Outputs A and B with inputs A and C give A as "input and output", B as "output" and C as
        // "input".
        names.mergeArray (inputs);

        if (names.isEmpty())
            lines << lowerCase (*type) << ": no device" << (type->getTypeName() == jackSystem ? " (no server is running)" : "") << "\n";

        for (const auto& name : names)
        {
            const auto plays = outputs.contains (name);
            const auto records = inputs.contains (name);
            lines << lowerCase (*type) << ": " << name << " ("
                  << (plays && records ? "input and output" : (records ? "input" : "output")) << ")\n";
        }
    }

    return lines;
}

// The comparison is exact, so the name has to be in the device code's spelling. The array keeps
// ownership of the type returned.
juce::AudioIODeviceType* StartingAudioSetup::findType (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                       const juce::String& name)
{
    for (auto* type : types)
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

// Where several systems list the same name, the first in the array's order is taken.
juce::AudioIODeviceType* StartingAudioSetup::findTypeListing (const juce::OwnedArray<juce::AudioIODeviceType>& types,
                                                              const juce::String& device)
{
    for (auto* type : types)
        if (type->getDeviceNames (false).contains (device) || type->getDeviceNames (true).contains (device))
            return type;

    return nullptr;
}

bool StartingAudioSetup::hasDevices (const juce::AudioIODeviceType& type)
{
    return ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::setupOf (const juce::String& typeName,
                                                               const juce::String& inputDevice,
                                                               const juce::String& outputDevice,
                                                               double sampleRate,
                                                               int bufferSize)
{
    auto setup = std::make_unique<juce::XmlElement> (setupTag);
    setup->setAttribute (typeAttribute, typeName);
    setup->setAttribute (inputAttribute, inputDevice);
    setup->setAttribute (outputAttribute, outputDevice);

    // A rate or size of zero is left out of the element altogether, so the setup asks for none.
    if (sampleRate > 0.0)
        setup->setAttribute (rateAttribute, sampleRate);

    if (bufferSize > 0)
        setup->setAttribute (bufferSizeAttribute, bufferSize);

    return setup;
}

juce::String StartingAudioSetup::typeOf (const juce::XmlElement& setup)
{
    return setup.getStringAttribute (typeAttribute);
}

StartingAudioSetup::DeviceNames StartingAudioSetup::deviceNamesOf (const juce::XmlElement& setup)
{
    return { setup.getStringAttribute (inputAttribute), setup.getStringAttribute (outputAttribute) };
}

// One listed direction is enough. With "Mic" and "Speakers" wanted and only "Speakers" listed, the
// result has an empty input and "Speakers" as output; with neither listed it is null and the
// caller tries again later.
std::unique_ptr<juce::XmlElement> StartingAudioSetup::listedPartOf (const juce::XmlElement& setup,
                                                                    const juce::AudioIODeviceType& type)
{
    const auto wanted = deviceNamesOf (setup);
    // The defaults step in only when both names are empty. If just one is, that direction stays
    // unused.
    const auto listed = wanted.input.isEmpty() && wanted.output.isEmpty()
                            ? defaultDevicesOf (type)
                            : DeviceNames { listedOrNone (type, true, wanted.input), listedOrNone (type, false, wanted.output) };

    if (listed.input.isEmpty() && listed.output.isEmpty())
        return nullptr;

    // Copying the whole element keeps the type, rate and buffer size, and leaves the caller's
    // setup with its full names for another try.
    auto part = std::make_unique<juce::XmlElement> (setup);
    part->setAttribute (inputAttribute, listed.input);
    part->setAttribute (outputAttribute, listed.output);
    return part;
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::defaultSetupOf (const juce::AudioIODeviceType& type)
{
    const auto devices = defaultDevicesOf (type);
    return setupOf (type.getTypeName(), devices.input, devices.output);
}

StartingAudioSetup::DeviceNames StartingAudioSetup::defaultDevicesOf (const juce::AudioIODeviceType& type)
{
    // A type may have no default for one direction (JACK's input where no
    // client has capture ports): that direction is left unconnected.
    const auto defaultOf = [&type] (bool forInput)
    {
        // A missing default has an index outside the list, for which StringArray's operator gives
        // an empty string.
        return type.getDeviceNames (forInput)[type.getDefaultDeviceIndex (forInput)];
    };

    return { defaultOf (true), defaultOf (false) };
}

std::unique_ptr<juce::XmlElement> StartingAudioSetup::setupWithDevice (const juce::AudioIODeviceType& type,
                                                                       const juce::String& device,
                                                                       juce::String& error)
{
    // A device that only plays (or only records) is used for that alone.
    const auto inputs = type.getDeviceNames (true);
    const auto outputs = type.getDeviceNames (false);

    // Being listed in either direction is enough; the error names the devices of both, each once.
    if (! inputs.contains (device) && ! outputs.contains (device))
    {
        auto names = outputs;
        names.mergeArray (inputs);
        error = "no " + type.getTypeName() + " device named \"" + device + "\"; there are: " + names.joinIntoString (", ");
        return nullptr;
    }

    return setupOf (type.getTypeName(), listedOrNone (type, true, device), listedOrNone (type, false, device));
}
