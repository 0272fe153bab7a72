#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <memory>
#include <string>

namespace Steinberg::Vst
{
class HostApplication;
}

// A VST3 bundle's binary loaded the way a host loads it: the shared library,
// its module entry, and the class factory it exports.
class Vst3Module
{
public:
    ~Vst3Module();

    // Returns nullptr and sets error when the bundle cannot be loaded.
    static std::unique_ptr<Vst3Module> load (const std::string& bundlePath, std::string& error);

    // Asks the module for a new factory; the caller owns the reference.
    Steinberg::IPluginFactory* createFactory() const;

    // The host context handed to the factory and to every instance. The SDK's
    // host application is not reference counted: it lives as long as the
    // module, as a host's does, so that nothing the plug-in holds dangles.
    Steinberg::FUnknown* hostContext() const noexcept;

    static std::string binaryPathInBundle (const std::string& bundlePath);

private:
    using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*) ();

    Vst3Module (void* libraryHandle, GetFactoryFunction getFactory);

    std::unique_ptr<Steinberg::Vst::HostApplication> hostApplication;
    void* handle;
    GetFactoryFunction getFactory;
};
