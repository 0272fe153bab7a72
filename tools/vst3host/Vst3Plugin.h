#pragma once

#include "Vst3Module.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <memory>
#include <string>
#include <vector>

// One instance of a VST3 effect, set up as a host sets it up: the audio
// component and its edit controller created from the factory, initialised
// with a host context and connected to each other.
class Vst3Plugin
{
public:
    ~Vst3Plugin();

    // Creates the first audio-module class of the factory with the module's
    // host context. Returns nullptr and sets error on failure.
    static std::unique_ptr<Vst3Plugin> create (Steinberg::IPluginFactory& factory, Steinberg::FUnknown* hostContext,
                                               std::string& error);

    // A bundle loaded and one instance of it created, for programs that need
    // nothing else of the module. Members go in reverse order: the instance
    // first, the module last.
    struct FromBundle
    {
        std::unique_ptr<Vst3Module> module;
        Steinberg::IPtr<Steinberg::IPluginFactory> factory;
        std::unique_ptr<Vst3Plugin> plugin;
    };

    // Leaves plugin empty and sets error when any step fails.
    static FromBundle createFromBundle (const std::string& bundlePath, std::string& error);

    Steinberg::Vst::IComponent& component() const noexcept { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& processor() const noexcept { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPtr; }

    // The class ID of the audio module: the one a preset file names.
    const Steinberg::TUID& classId() const noexcept { return componentClassId; }

    std::vector<Steinberg::Vst::ParameterInfo> parameterInfos() const;

    using Channels = std::vector<std::vector<float>>;

    // Activates the single input and output bus and the component, set up
    // for 32-bit samples at the rate, announcing blocks of at most
    // maxSamplesPerBlock; false when the plug-in refuses a step.
    bool startProcessing (double sampleRate, Steinberg::int32 maxSamplesPerBlock) const;
    void stopProcessing() const;

    // One block through the single input and output bus, as a host hands it
    // over: one pointer per channel, processed out of place, with the
    // parameter changes that go with it, if any. Samples from firstSample on
    // of each channel are played.
    Steinberg::tresult processBlock (Channels& input, Channels& output, Steinberg::int32 numSamples,
                                     Steinberg::Vst::IParameterChanges* changes = nullptr,
                                     Steinberg::int32 firstSample = 0) const;

    // The component state as a host would store it, and the way back.
    std::vector<char> saveComponentState() const;
    bool loadComponentState (const std::vector<char>& bytes);

private:
    Vst3Plugin() = default;

    void sendStateToController (const std::vector<char>& bytes);

    Steinberg::TUID componentClassId {};
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> controllerConnection;
};

// Text helpers for the SDK's fixed-width UTF-16 strings.
std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::string classIdBytes (const Steinberg::TUID id);
