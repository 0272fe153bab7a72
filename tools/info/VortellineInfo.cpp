// Loads a Vortelline VST3 bundle the way a host does and prints what a host
// sees: the factory, its classes, the parameters and the buses.
//
// Usage: vortelline-info [BUNDLE] (see printUsage).

#include "InstallLocations.h"
#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdio>
#include <iostream>
#include <string>

using namespace Steinberg;

namespace
{
std::string defaultBundle()
{
    return InstallLocations::forThisProgram().bundle().string();
}

// The version of the bundle's audio processor class, as a host shows it.
std::string processorVersion (IPluginFactory& factory)
{
    // Null when the factory does not offer this interface; the loop below then ends before its
    // first pass and the answer is "unknown".
    FUnknownPtr<IPluginFactory2> factory2 (&factory);

    for (int32 i = 0; factory2 != nullptr && i < factory.countClasses(); ++i)
    {
        PClassInfo2 classInfo {};
        // A factory can list other classes too, such as an edit controller, so the category picks
        // out the processor. The first match wins.
        if (factory2->getClassInfo2 (i, &classInfo) == kResultOk && std::string (classInfo.category) == kVstAudioEffectClass)
            return classInfo.version;
    }

    return "unknown";
}

void printFactory (IPluginFactory& factory)
{
    PFactoryInfo info {};
    // The struct starts zeroed, so a factory that fills nothing in prints as empty fields.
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
        // The count above covers each class, but one without this description gets no line. The
        // index printed is the factory's own, so a skipped class shows as a gap in the numbers.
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
        // The default is normalized, from 0 to 1. The controller turns it into the text a user
        // would read, and that text stays empty if the controller writes none.
        plugin.controller().getParamStringByValue (info.id, info.defaultNormalizedValue, text);
        std::cout << "  " << toUtf8 (info.title) << " (id " << info.id << ", steps " << info.stepCount
                  << ", default " << info.defaultNormalizedValue << " = " << toUtf8 (text) << ")\n";
    }
}

void printBuses (const Vst3Plugin& plugin)
{
    auto& component = plugin.component();

    // Inputs are listed before outputs, and the count asks for audio buses only, so an event bus
    // does not appear.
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

void printUsage (std::ostream& out)
{
    out << "Usage: vortelline-info [BUNDLE]\n"
           "Prints what a VST3 host sees of the Vortelline plug-in: the bundle and its\n"
           "version, the factory, the classes, the buses and the parameters with their\n"
           "ranges.\n"
           "\n"
           "Options:\n"
           "  BUNDLE    the Vortelline.vst3 bundle (default: the first in ~/.vst3,\n"
           "            /usr/lib/vst3 and /usr/local/lib/vst3; run from its build\n"
           "            folder, that build's comes first)\n"
           "  --help    print this and exit\n";
}
} // namespace

// The exit status is 0 after a full listing or --help, 1 when the bundle or its plug-in cannot be
// loaded, and 2 for wrong arguments.
int main (int argc, char** argv)
{
    const std::string firstArgument = argc > 1 ? argv[1] : "";
    if (firstArgument == "--help")
    {
        printUsage (std::cout);
        return 0;
    }
    // An unknown option such as "-v" ends here, while a lone "-" passes on as a bundle path.
    // --help was handled before, so it works even with more arguments behind it.
    if (argc > 2 || (firstArgument.size() > 1 && firstArgument[0] == '-'))
    {
        printUsage (std::cerr);
        return 2;
    }

    // The argument count decides, not the text: an empty argument is still passed to the loader
    // and not replaced by the default.
    const std::string bundle = argc > 1 ? firstArgument : defaultBundle();
    std::string error;
    auto module = Vst3Module::load (bundle, error);

    if (module == nullptr)
    {
        std::cerr << "vortelline-info: " << error << "\n";
        return 1;
    }

    // owned takes over the reference that createFactory hands out, without adding another. Locals
    // go in reverse order, so the plug-in and the factory are released before module, whose
    // library holds their code.
    auto factory = owned (module->createFactory());
    std::cout << "bundle:  " << bundle << " version " << processorVersion (*factory) << "\n";
    printFactory (*factory);

    // The bundle and factory lines are already printed by now, so they still help when the plug-in
    // itself cannot be created.
    auto plugin = Vst3Plugin::create (*factory, module->hostContext(), error);

    if (plugin == nullptr)
    {
        std::cerr << "vortelline-info: " << error << "\n";
        return 1;
    }

    printBuses (*plugin);
    printParameters (*plugin);
    return 0;
}
