/*
 * Loads a VST3 plug-in through JUCE, sets its parameters or state, and runs audio through it in
 * place. The order is load(), then parameters, bypass or state, then prepare(), process() for each
 * block and release(). prepare() pushes the values set so far to the plug-in, so it belongs after
 * them. Steps that can be refused return false or null and put the reason in error. The
 * description asks JUCE for the parameters but reads the classes from the bundle's binary
 * directly.
 */
#include "HostedPlugin.h"

#include "NumberText.h"
#include "Vst3BinaryFolder.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
// A two-state parameter, as a hosted VST3 parameter with one step appears.
bool isSwitch (const juce::AudioProcessorParameter& parameter)
{
    // getNumSteps() counts states, so a discrete parameter with 3 is handled as a number, not as a
    // switch.
    return parameter.isBoolean() || (parameter.isDiscrete() && parameter.getNumSteps() == 2);
}

// The plain value a parameter shows for a normalised one: the plug-in's
// own text, which for Vortelline is the number in the parameter's units.
double plainValueAt (const juce::AudioProcessorParameter& parameter, float normalised)
{
    // getDoubleValue() reads the number at the start and ignores what follows, so "0.5 Hz" gives
    // 0.5; text without a leading number gives 0.
    return parameter.getText (normalised, 64).getDoubleValue();
}

// Set onVst3 before passing this to getExtensions(), since calling an empty function throws. The
// callback runs during that call, so it may capture the caller's locals by reference. If no VST3
// client is visited, those locals keep their starting values.
struct VisitVst3 : public juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> onVst3;
    void visitVST3Client (const VST3Client& client) override { onVst3 (client); }
};

// The binary carries the bundle's own name: on 64-bit x86 Linux, Echo.vst3 gives
// Echo.vst3/Contents/x86_64-linux/Echo.so.
juce::File binaryInBundle (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    return bundle.getChildFile ("Contents").getChildFile (vst3BinaryFolder).getChildFile (bundle.getFileNameWithoutExtension() + ".vst3");
   #elif JUCE_MAC
    return bundle.getChildFile ("Contents/MacOS").getChildFile (bundle.getFileNameWithoutExtension());
   #else
    return bundle.getChildFile ("Contents").getChildFile (vst3BinaryFolder).getChildFile (bundle.getFileNameWithoutExtension() + ".so");
   #endif
}
} // namespace

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> loaded, juce::PluginDescription description, juce::File bundle)
    : instance (std::move (loaded)),
      pluginDescription (std::move (description)),
      bundleFile (std::move (bundle))
{
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    // exists() accepts folders as well as files, and a VST3 bundle is usually a folder.
    if (! bundle.exists())
    {
        error = "plug-in not found: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "not a loadable VST3 plug-in: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String createError;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, createError);

    if (instance == nullptr)
    {
        error = "cannot create the plug-in from " + bundle.getFullPathName() + ": " + createError;
        return nullptr;
    }

    // When a bundle offers several plug-ins, the first one found is used. Its description is
    // copied, because types deletes its own on return.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance), *types[0], bundle));
}

// Names are compared exactly, including case, and the first match wins. The instance owns the
// parameter, so the pointer must not outlive it.
juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    return nullptr;
}

bool HostedPlugin::setParameter (const juce::String& name, const juce::String& text, juce::String& error)
{
    auto* parameter = findParameter (name);

    if (parameter == nullptr)
    {
        error = "the plug-in has no parameter \"" + name + "\"";
        return false;
    }

    if (isSwitch (*parameter))
    {
        // Only these two words are taken, in lower case; a number such as 1 is refused for a
        // switch.
        if (text != "on" && text != "off")
        {
            error = name + " takes on or off, not " + text;
            return false;
        }

        parameter->setValueNotifyingHost (text == "on" ? 1.0f : 0.0f);
        return true;
    }

    const auto value = NumberText::parse (text);

    if (! value)
    {
        error = name + " " + text + " is not a number";
        return false;
    }

    // The limits come from the plug-in's own texts at both ends of the normalised range. With "0.1
    // Hz" and "10 Hz" they are 0.1 and 10, so 12 is refused and 10 is accepted.
    const auto low = plainValueAt (*parameter, 0.0f);
    const auto high = plainValueAt (*parameter, 1.0f);

    if (*value < low || *value > high)
    {
        error = name + " " + text + " is outside " + juce::String (low) + " to " + juce::String (high);
        return false;
    }

    // The plug-in turns the text into a normalised value itself, so a curved scale needs no
    // knowledge of it here.
    parameter->setValueNotifyingHost (parameter->getValueForText (text.trim()));
    return true;
}

juce::File HostedPlugin::getBundle() const
{
    return bundleFile;
}

juce::String HostedPlugin::getVersion() const
{
    return pluginDescription.version;
}

void HostedPlugin::setBypass (bool shouldBypass)
{
    // A plug-in without a bypass parameter is left as it is, and the caller is not told.
    if (auto* bypass = instance->getBypassParameter())
        bypass->setValueNotifyingHost (shouldBypass ? 1.0f : 0.0f);
}

bool HostedPlugin::loadState (const juce::File& preset, juce::String& error)
{
    juce::MemoryBlock data;

    if (! preset.existsAsFile() || ! preset.loadFileAsData (data))
    {
        error = "cannot read the state file " + preset.getFullPathName();
        return false;
    }

    // Stays false unless a VST3 client is visited and accepts the data, so both cases end in the
    // same error.
    bool loaded = false;
    VisitVst3 visitor;
    visitor.onVst3 = [&] (const auto& client) { loaded = client.setPreset (data); };
    instance->getExtensions (visitor);

    if (! loaded)
        error = "not a Vortelline state file: " + preset.getFullPathName();

    return loaded;
}

bool HostedPlugin::saveState (StagedFile& preset, juce::String& error)
{
    juce::MemoryBlock data;
    VisitVst3 visitor;
    visitor.onVst3 = [&] (const auto& client) { data = client.getPreset(); };
    instance->getExtensions (visitor);

    // Checked before anything is written, so an empty state never reaches the staged file.
    if (data.isEmpty())
    {
        error = preset.cannotWrite ("the plug-in gave no state");
        return false;
    }

    return preset.writeAll (data, error);
}

bool HostedPlugin::prepare (int numChannels, double sampleRate, int blockSize, juce::String& error)
{
    // The same set is used for input and output: one channel asks for mono, any other count for
    // stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! instance->setBusesLayout (layout))
    {
        error = "the plug-in refuses " + juce::String (numChannels) + " channels in and out";
        return false;
    }

    // Must come before prepareToPlay(), or the plug-in would start from its old values and glide
    // to the new ones.
    handOverParameterValues();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return true;
}

// JUCE's VST3 hosting hands parameter values to the plug-in's controller on a
// timer, or at once before it reads or writes a state, and to its processor
// only with the first block. Handed over now, while the plug-in is stopped,
// the values set before playback are taken up when the plug-in is prepared, as
// a loaded state's are, instead of being glided to from the defaults.
void HostedPlugin::handOverParameterValues()
{
    // The bytes are thrown away; asking for the state is what makes the hosting code pass the
    // values on.
    juce::MemoryBlock unused;
    instance->getStateInformation (unused);
}

void HostedPlugin::process (juce::AudioBuffer<float>& block)
{
    // The plug-in may leave events of its own in this buffer, and they must not come back as input
    // with the next block.
    noMidi.clear();
    instance->processBlock (block, noMidi);
}

void HostedPlugin::release()
{
    instance->releaseResources();
}

juce::String HostedPlugin::describeClasses() const
{
    // Declared before factory2 so that it is destroyed after it: the library's code must still be
    // loaded when factory2 gives up its reference.
    juce::DynamicLibrary library;

    if (! library.open (binaryInBundle (bundleFile).getFullPathName()))
        return {};

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    auto getFactory = (GetFactory) library.getFunction ("GetPluginFactory");
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
        return {};

    juce::String text;
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info {};
        // The details printed below need the second factory interface. Without it, or when a class
        // gives no information, the class is left out of the list.
        if (factory2 == nullptr || factory2->getClassInfo2 (i, &info) != Steinberg::kResultOk)
            continue;

        // A class ID is 16 bytes, printed as 32 hexadecimal digits plus the terminating zero.
        char id[33] {};
        Steinberg::FUID::fromTUID (info.cid).toString (id);
        text << "  " << info.category << ": " << info.name << " (" << id << ", sub-categories \""
             << info.subCategories << "\", version " << info.version << ", " << info.sdkVersion << ")\n";
    }

    // Gives back the reference GetPluginFactory returned; factory2 holds and releases one of its
    // own.
    factory->release();
    return text;
}

juce::String HostedPlugin::describe() const
{
    juce::String text;
    text << "vendor:  " << pluginDescription.manufacturerName << "\n"
         << "name:    " << pluginDescription.name << "\n"
         << "version: " << pluginDescription.version << "\n"
         << "bundle:  " << bundleFile.getFullPathName() << "\n"
         << "classes:\n" << describeClasses()
         << "parameters:\n";

    for (auto* parameter : instance->getParameters())
    {
        text << "  " << parameter->getName (128) << ": ";

        // A switch gets fixed words, the same ones setParameter() accepts, while other parameters
        // show the plug-in's texts for both ends of their range.
        if (isSwitch (*parameter))
            text << "off or on";
        else
            text << parameter->getText (0.0f, 64) << " to " << parameter->getText (1.0f, 64);

        text << ", default " << parameter->getText (parameter->getDefaultValue(), 64) << "\n";
    }

    return text;
}
