#pragma once

#include "ClapLibrary.h"
#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

// The modules the suite loads, each once for the whole run, as a host keeps
// a plug-in's library loaded while it makes and destroys instances: the
// built CLAP plug-in, and the built VST3 bundle whose behaviour it must
// match. The environment may name installed ones instead
// (VORTELLINE_TEST_CLAP, VORTELLINE_TEST_BUNDLE).
class SuiteModules
{
public:
    // nullptr when loading failed; loadError() then says why.
    static const ClapLibrary* clap();
    static Steinberg::IPluginFactory* vst3Factory();
    static Steinberg::FUnknown* vst3HostContext();
    static const std::string& loadError();

    // Unloads both, before the program's static objects go.
    static void release();
};
