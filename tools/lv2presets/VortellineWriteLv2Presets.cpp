// Writes the factory presets into the LV2 bundle: presets.ttl, and their
// announcement at the end of the manifest the bundle's own helper wrote.
//
// usage: vortelline-write-lv2-presets BUNDLE_FOLDER PLUGIN_URI

#include "Lv2PresetTurtle.h"

#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
// An empty file counts as read: copying nothing sets the failure on contents, not on stream. A
// file that cannot be opened leaves stream failed and returns false.
bool readFile (const std::filesystem::path& path, std::string& text)
{
    std::ifstream stream (path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    text = contents.str();
    return stream.good() || stream.eof();
}

bool writeFile (const std::filesystem::path& path, const std::string& text)
{
    std::ofstream stream (path, std::ios::binary | std::ios::trunc);
    stream << text;
    // Closing flushes the buffered text first, so a disk that fills up at that point is still
    // reported.
    stream.close();
    return ! stream.fail();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-write-lv2-presets BUNDLE_FOLDER PLUGIN_URI\n";
        return 2;
    }

    const std::filesystem::path bundle { argv[1] };
    // The symbols are matched by position with the fields of PortSymbols; swapping two would send
    // values to the wrong ports.
    const Lv2PresetTurtle turtle { argv[2],
                                   { rateParamId.toStdString(), phaserDepthParamId.toStdString(),
                                     chorusDepthParamId.toStdString(), colorParamId.toStdString() } };
    const auto manifestPath = bundle / "manifest.ttl";
    std::string manifest;

    if (! std::filesystem::is_regular_file (manifestPath) || ! readFile (manifestPath, manifest))
    {
        std::cerr << "vortelline-write-lv2-presets: cannot read " << manifestPath.string() << "\n";
        return 1;
    }

    const auto& presets = FactoryPresets::all();

    // Both texts are complete before the first write. The presets file goes first, so if that
    // write fails the manifest is untouched and does not announce presets that are not there.
    for (const auto& [path, text] : { std::pair { bundle / Lv2PresetTurtle::presetsFileName, turtle.presetsFile (presets) },
                                      std::pair { manifestPath, turtle.manifestWithPresets (manifest, presets) } })
    {
        if (! writeFile (path, text))
        {
            std::cerr << "vortelline-write-lv2-presets: cannot write " << path.string() << "\n";
            return 1;
        }
    }

    return 0;
}
