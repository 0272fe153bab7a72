/*
 * Loads the two plug-in modules on first request and keeps them in file-level statics until
 * release(). Each loader raises its "tried" flag before loading, so a failed load is not repeated
 * and its message is added to the shared error text only once. The VST3 host context comes from
 * the loaded module, so it is nullptr until vst3Factory() has run.
 */
#include "SuiteModules.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace
{
std::unique_ptr<ClapLibrary> clapLibrary;
bool clapTried = false;
std::unique_ptr<Vst3Module> vst3Module;
Steinberg::IPtr<Steinberg::IPluginFactory> vst3PluginFactory;
bool vst3Tried = false;
std::string errors;

std::string pathOr (const char* variable, const char* builtPath)
{
    const char* installed = std::getenv (variable);
    return installed != nullptr && *installed != '\0' ? installed : builtPath;
}
} // namespace

const ClapLibrary* SuiteModules::clap()
{
    if (! std::exchange (clapTried, true))
    {
        std::string error;
        clapLibrary = ClapLibrary::load (pathOr ("VORTELLINE_TEST_CLAP", VORTELLINE_CLAP_PATH), error);
        errors += error;
    }

    return clapLibrary.get();
}

Steinberg::IPluginFactory* SuiteModules::vst3Factory()
{
    if (! std::exchange (vst3Tried, true))
    {
        std::string error;
        vst3Module = Vst3Module::load (pathOr ("VORTELLINE_TEST_BUNDLE", VORTELLINE_BUNDLE_PATH), error);
        errors += error;

        if (vst3Module != nullptr)
            vst3PluginFactory = Steinberg::owned (vst3Module->createFactory());
    }

    return vst3PluginFactory.get();
}

Steinberg::FUnknown* SuiteModules::vst3HostContext()
{
    return vst3Module != nullptr ? vst3Module->hostContext() : nullptr;
}

const std::string& SuiteModules::loadError()
{
    return errors;
}

void SuiteModules::release()
{
    // The factory reference goes before its module, whose code implements the factory. The tried
    // flags stay set, so later calls return nullptr instead of loading again.
    clapLibrary.reset();
    vst3PluginFactory = nullptr;
    vst3Module.reset();
}
