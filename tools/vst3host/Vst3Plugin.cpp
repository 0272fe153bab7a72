/*
 * Turns one class of a VST3 factory into a running instance and drives it as a host would.
 * Creation initialises the component, finds its processor and controller, connects the two halves
 * and copies the component's state to the controller; the destructor undoes this in reverse. An
 * instance that create has handed out has a component, processor and controller, so the methods
 * use those pointers without checking them. Call startProcessing before the first processBlock and
 * stopProcessing after the last. State moves as plain byte vectors wrapped in memory streams.
 */
#include "Vst3Plugin.h"

#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/utility/stringconvert.h>

#include <cstring>

using namespace Steinberg;

namespace
{
// Takes the first class whose category matches, in factory order. When none matches, classId is
// left as it was.
bool findAudioModuleClass (IPluginFactory& factory, TUID classId)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};

        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            // A TUID parameter decays to a pointer, so the size has to come from the type: sizeof
            // (classId) would give the size of a pointer, not the 16 bytes of the ID.
            std::memcpy (classId, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}

template <typename Interface>
IPtr<Interface> queryInterface (FUnknown* object)
{
    Interface* result = nullptr;

    // A successful queryInterface has already added a reference for the caller. owned takes that
    // one over without adding another, so the IPtr's release balances it.
    if (object != nullptr && object->queryInterface (Interface::iid, (void**) &result) == kResultOk)
        return owned (result);

    return {};
}
} // namespace

std::string toUtf8 (const Vst::TChar* text)
{
    // No length is passed, so the text must end with a null character.
    return Vst::StringConvert::convert (text);
}

std::string classIdBytes (const TUID id)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;

    for (int i = 0; i < 16; ++i)
    {
        // TUID holds plain char, which may be signed. Without the cast a byte such as 0xA3 could
        // be negative, and the shift would then index before the start of hexDigits. As unsigned
        // it gives digits 10 and 3, "A3". The 16 bytes make 47 characters with the spaces between
        // them.
        const auto byte = (unsigned char) id[i];
        if (i > 0)
            text += ' ';
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 0x0F];
    }

    return text;
}

std::unique_ptr<Vst3Plugin> Vst3Plugin::create (IPluginFactory& factory, FUnknown* hostContext, std::string& error)
{
    std::unique_ptr<Vst3Plugin> plugin (new Vst3Plugin());

    if (auto factory3 = queryInterface<IPluginFactory3> (&factory))
        factory3->setHostContext (hostContext);

    // A reference to the member, so the ID found here is the one classId() later returns.
    auto& componentId = plugin->componentClassId;

    if (! findAudioModuleClass (factory, componentId))
    {
        error = "the factory lists no audio module class";
        return nullptr;
    }

    Vst::IComponent* component = nullptr;

    if (factory.createInstance (componentId, Vst::IComponent::iid, (void**) &component) != kResultOk || component == nullptr)
    {
        error = "the audio module class could not be created";
        return nullptr;
    }

    plugin->componentPtr = owned (component);

    if (component->initialize (hostContext) != kResultOk)
    {
        error = "the audio component failed to initialise";
        // Dropped here so that the destructor, which runs on this return, doesn't call terminate
        // on a component that never initialised.
        plugin->componentPtr = nullptr;
        return nullptr;
    }

    plugin->processorPtr = queryInterface<Vst::IAudioProcessor> (component);

    TUID controllerId {};
    Vst::IEditController* controller = nullptr;

    // The controller is a class of its own, created from the same factory under the ID the
    // component names. The conditions stop at the first failure, which leaves controllerPtr null
    // for the check below.
    if (component->getControllerClassId (controllerId) == kResultOk
        && factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) == kResultOk
        && controller != nullptr)
    {
        plugin->controllerPtr = owned (controller);
        controller->initialize (hostContext);
    }

    // Returning from here destroys the half-built plugin, and its destructor terminates whichever
    // parts were set.
    if (plugin->processorPtr == nullptr || plugin->controllerPtr == nullptr)
    {
        error = "the plug-in offers no audio processor or no edit controller";
        return nullptr;
    }

    plugin->componentConnection = queryInterface<Vst::IConnectionPoint> (component);
    plugin->controllerConnection = queryInterface<Vst::IConnectionPoint> (controller);

    // Connection points are optional: an instance without both is still valid, its halves just
    // aren't joined.
    if (plugin->componentConnection != nullptr && plugin->controllerConnection != nullptr)
    {
        plugin->componentConnection->connect (plugin->controllerConnection);
        plugin->controllerConnection->connect (plugin->componentConnection);
    }

    // A host hands the component's state to the controller after loading.
    plugin->sendStateToController (plugin->saveComponentState());
    return plugin;
}

// Also runs for instances that create abandons midway, hence the null checks. The halves are
// disconnected while both are still initialised, then terminated; the references themselves are
// released afterwards, as the members are destroyed.
Vst3Plugin::~Vst3Plugin()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (controllerPtr != nullptr)
        controllerPtr->terminate();

    if (componentPtr != nullptr)
        componentPtr->terminate();
}

// Parameters whose info can't be read are skipped, so a position in the result may differ from the
// controller's parameter index. Identify a parameter by the id in its info.
std::vector<Vst::ParameterInfo> Vst3Plugin::parameterInfos() const
{
    std::vector<Vst::ParameterInfo> infos;

    for (int32 i = 0; i < controllerPtr->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controllerPtr->getParameterInfo (i, info) == kResultOk)
            infos.push_back (info);
    }

    return infos;
}

std::vector<char> Vst3Plugin::saveComponentState() const
{
    auto stream = owned (new MemoryStream());

    if (componentPtr->getState (stream) != kResultOk)
        return {};

    // The stream owns this buffer and frees it on return, so the bytes are copied out.
    const auto* data = stream->getData();
    return { data, data + stream->getSize() };
}

bool Vst3Plugin::loadComponentState (const std::vector<char>& bytes)
{
    // The stream works directly on the vector's memory and doesn't copy it; the cast is there
    // because its constructor takes a non-const pointer.
    auto stream = owned (new MemoryStream (const_cast<char*> (bytes.data()), (TSize) bytes.size()));

    if (componentPtr->setState (stream) != kResultOk)
        return false;

    // The controller gets a fresh stream over the same bytes, since the component's reading has
    // moved the first one on. If the component refuses the state, the controller never sees it.
    sendStateToController (bytes);
    return true;
}

void Vst3Plugin::sendStateToController (const std::vector<char>& bytes)
{
    auto stream = owned (new MemoryStream (const_cast<char*> (bytes.data()), (TSize) bytes.size()));
    controllerPtr->setComponentState (stream);
}

bool Vst3Plugin::startProcessing (double sampleRate, int32 maxSamplesPerBlock) const
{
    // Buses are switched on while the component is still inactive, before setActive below.
    componentPtr->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    componentPtr->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxSamplesPerBlock, sampleRate };
    // VST3 fixes this order: setup, then activation, then processing. The chain ends at the first
    // refusal, so later steps aren't tried.
    return processorPtr->setupProcessing (setup) == kResultOk
        && componentPtr->setActive (true) == kResultOk
        && processorPtr->setProcessing (true) == kResultOk;
}

void Vst3Plugin::stopProcessing() const
{
    // The reverse of startProcessing: processing ends before the component is deactivated.
    processorPtr->setProcessing (false);
    componentPtr->setActive (false);
}

tresult Vst3Plugin::processBlock (Channels& input, Channels& output, int32 numSamples,
                                  Vst::IParameterChanges* changes, int32 firstSample) const
{
    std::vector<float*> inputChannels, outputChannels;
    // Each channel must hold at least firstSample + numSamples samples, in input and output alike.
    // With firstSample 64 and numSamples 32, samples 64 to 95 are read and written.
    for (auto& channel : input)
        inputChannels.push_back (channel.data() + firstSample);
    for (auto& channel : output)
        outputChannels.push_back (channel.data() + firstSample);

    Vst::AudioBusBuffers inputBus {};
    inputBus.numChannels = (int32) inputChannels.size();
    // The bus only points at these arrays, so both vectors have to live until process returns.
    inputBus.channelBuffers32 = inputChannels.data();
    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = (int32) outputChannels.size();
    outputBus.channelBuffers32 = outputChannels.data();

    Vst::ProcessData data {};
    // Mode and sample size must match what startProcessing announced in its ProcessSetup.
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;
    return processorPtr->process (data);
}

Vst3Plugin::FromBundle Vst3Plugin::createFromBundle (const std::string& bundlePath, std::string& error)
{
    FromBundle loaded;
    loaded.module = Vst3Module::load (bundlePath, error);
    if (loaded.module == nullptr)
        return loaded;

    // createFactory's result is adopted without an extra reference; null is caught just below.
    loaded.factory = owned (loaded.module->createFactory());
    if (loaded.factory == nullptr)
    {
        error = bundlePath + " gives no factory";
        return loaded;
    }

    // If create fails, module and factory stay filled in and only plugin is null, so callers
    // should test plugin.
    loaded.plugin = create (*loaded.factory, loaded.module->hostContext(), error);
    return loaded;
}
