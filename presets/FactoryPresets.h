#pragma once

#include "FactoryPreset.h"

#include <string>
#include <string_view>
#include <vector>

// The factory presets, the one place they are written down. The preset
// files, the render tool's --preset and the README's sound pictures all
// come from this table.
class FactoryPresets
{
public:
    static const std::vector<FactoryPreset>& all();

    // Case is ignored; nullptr when no preset has that name.
    static const FactoryPreset* find (std::string_view name);

    // "Name.vstpreset", inside the vendor and plug-in folders that VST3
    // hosts look in under their preset locations.
    static std::string fileNameOf (const FactoryPreset& preset);
    static constexpr const char* vendorFolder = "Qev";
    static constexpr const char* pluginFolder = "Vortelline";

    // The names, comma-separated, for messages.
    static std::string listOfNames();
};
