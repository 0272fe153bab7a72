#pragma once

#include "Vst3Plugin.h"

#include "presets/FactoryPreset.h"

#include <optional>
#include <string>

// A Vortelline instance's four parameters in the units of the preset table:
// set through the edit controller, as a host does when a user turns the
// knobs, and read back from the state the instance saves.
class FactoryPresetParameters
{
public:
    // Each parameter is set to the normalised value that the plug-in turns
    // into exactly the preset's value. Fails, saying which, when the plug-in
    // cannot hold a value exactly.
    static bool apply (Vst3Plugin& plugin, const FactoryPreset& preset, std::string& error);

    // The values the instance saves now; nullopt when its state lacks one.
    // Name and description are left empty.
    static std::optional<FactoryPreset> readFromState (const Vst3Plugin& plugin);
};
