// Loads a Vortelline VST3 bundle the way a host does and prints what a host
// sees: the factory, its classes, the parameters and the buses.
//
// Usage: vortelline-info [BUNDLE]
// Without BUNDLE it takes ~/.vst3/Vortelline.vst3, then the bundle of this build.

#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

using namespace Steinberg;

namespace
{
std::string defaultBundle()
{
    if (const char* home = std::getenv ("HOME"))
    {
        const auto installed = std::filesystem::path (home) / ".vst3" / "Vortelline.vst3";
        if (std::filesystem::exists (installed))
            return installed.string();
    }

    return VORTELLINE_BUILT_BUNDLE;
}

void printFactory (IPluginFactory& factory)
{
    PFactoryInfo info {};
    factory.getFactoryInfo (&info);
    std::cout << "vendor:  " << info.vendor << "\n"
              << "url:     " << info.url << "\n"
              << "email:   " << info.email << "\n"
              << "flags:   " << info.flags << "\n";

    FUnknownPtr<IPluginFactory2> factory2 (&factory);

    std::cout << "classes: " << factory.countClasses() << "\n";

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo2 classInfo {};
        if (factory2 == nullptr || factory2->getClassInfo2 (i, &classInfo) != kResultOk)
            continue;

        std::cout << "  [" << i << "] " << classInfo.category << ": " << classInfo.name
                  << ", sub-categories \"" << classInfo.subCategories << "\", version " << classInfo.version
                  << ", " << classInfo.sdkVersion << "\n"
                  << "      id " << classIdBytes (classInfo.cid) << "\n";
    }
}

void printParameters (const Vst3Plugin& plugin)
{
    const auto infos = plugin.parameterInfos();
    std::cout << "parameters: " << infos.size() << "\n";

    for (const auto& info : infos)
    {
        Vst::String128 text {};
        plugin.controller().getParamStringByValue (info.id, info.defaultNormalizedValue, text);
        std::cout << "  " << toUtf8 (info.title) << " (id " << info.id << ", steps " << info.stepCount
                  << ", default " << info.defaultNormalizedValue << " = " << toUtf8 (text) << ")\n";
    }
}

void printBuses (const Vst3Plugin& plugin)
{
    auto& component = plugin.component();

    for (auto direction : { Vst::kInput, Vst::kOutput })
    {
        for (int32 i = 0; i < component.getBusCount (Vst::kAudio, direction); ++i)
        {
            Vst::BusInfo bus {};
            component.getBusInfo (Vst::kAudio, direction, i, bus);
            std::cout << (direction == Vst::kInput ? "input bus:  " : "output bus: ") << toUtf8 (bus.name)
                      << ", " << bus.channelCount << " channels\n";
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const std::string bundle = argc > 1 ? argv[1] : defaultBundle();
    std::string error;
    auto module = Vst3Module::load (bundle, error);

    if (module == nullptr)
    {
        std::cerr << "vortelline-info: " << error << "\n";
        return 1;
    }

    std::cout << "bundle:  " << bundle << "\n";
    auto factory = owned (module->createFactory());
    printFactory (*factory);

    auto plugin = Vst3Plugin::create (*factory, error);

    if (plugin == nullptr)
    {
        std::cerr << "vortelline-info: " << error << "\n";
        return 1;
    }

    printBuses (*plugin);
    printParameters (*plugin);
    return 0;
}
