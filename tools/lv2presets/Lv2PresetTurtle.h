#pragma once

#include "presets/FactoryPreset.h"

#include <string>
#include <vector>

// The factory presets in an LV2 bundle: one Turtle file that gives each
// preset's label, comment and control port values, and the lines of the
// bundle's manifest that announce the presets to hosts.
class Lv2PresetTurtle
{
public:
    // The port symbols of the four parameters.
    struct PortSymbols
    {
        std::string rate, phaserDepth, chorusDepth, color;
    };

    Lv2PresetTurtle (std::string pluginUri, PortSymbols symbols);

    // "urn:...:preset:gentle-widening" for "Gentle Widening": hosts store it in
    // sessions, so it follows the name and nothing else.
    std::string presetUriOf (const FactoryPreset& preset) const;

    std::string presetsFile (const std::vector<FactoryPreset>& presets) const;

    // The manifest text up to any earlier announcement, followed by the
    // announcement of these presets, described in the file presetsFileName.
    std::string manifestWithPresets (const std::string& manifest, const std::vector<FactoryPreset>& presets) const;

    static constexpr const char* presetsFileName = "presets.ttl";

private:
    std::string presetSubject (const FactoryPreset& preset) const;
    std::string portValues (const FactoryPreset& preset) const;

    std::string pluginUri;
    PortSymbols symbols;
};
