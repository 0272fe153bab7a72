// Writes the factory presets as .vstpreset files. Each one is a fresh
// instance of the bundle with the preset's values set through its edit
// controller, saved with the SDK's preset writer: the same bytes a host
// writes when a user saves the settings as a preset.
//
// usage: vortelline-write-presets BUNDLE FOLDER

#include "FactoryPresetParameters.h"
#include "Vst3PresetFile.h"

#include "presets/FactoryPresets.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace
{
std::string escapedForXml (const std::string& text)
{
    std::string escaped;

    for (const auto c : text)
    {
        switch (c)
        {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c; break;
        }
    }

    return escaped;
}

std::string attribute (const char* id, const std::string& value, const char* flags)
{
    return std::string ("\t<Attr id=\"") + id + "\" value=\"" + escapedForXml (value) + "\" type=\"string\" flags=\"" + flags + "\"/>\n";
}

// The attributes hosts show in their preset browsers.
std::string metaInfoFor (const FactoryPreset& preset)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n"
         + attribute ("MediaType", "VstPreset", "writeProtected")
         + attribute ("PlugInName", FactoryPresets::pluginFolder, "writeProtected")
         + attribute ("PlugInCategory", "Fx", "writeProtected")
         + attribute ("Name", preset.name, "")
         + attribute ("MediaComment", preset.description, "")
         + "</MetaInfo>\n";
}

bool writePreset (const std::string& bundle, const FactoryPreset& preset, const std::filesystem::path& folder, std::string& error)
{
    const auto loaded = Vst3Plugin::createFromBundle (bundle, error);

    if (loaded.plugin == nullptr || ! FactoryPresetParameters::apply (*loaded.plugin, preset, error))
        return false;

    const auto file = Vst3PresetFile::save (*loaded.plugin, metaInfoFor (preset));
    const auto path = folder / FactoryPresets::fileNameOf (preset);

    if (file.empty() || ! Vst3PresetFile::writeFile (path.string(), file))
    {
        error = "cannot write " + path.string();
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-write-presets BUNDLE FOLDER\n";
        return 2;
    }

    const std::filesystem::path folder (argv[2]);
    std::error_code createError;
    std::filesystem::create_directories (folder, createError);

    for (const auto& preset : FactoryPresets::all())
    {
        std::string error;

        if (! writePreset (argv[1], preset, folder, error))
        {
            std::cerr << "vortelline-write-presets: " << preset.name << ": " << error << '\n';
            return 1;
        }
    }

    return 0;
}
