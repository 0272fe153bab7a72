#pragma once

#include "Vst3Plugin.h"

#include <string>
#include <vector>

// .vstpreset files, the preset format every VST3 host reads: the plug-in's
// component and controller states behind a header that names the audio
// module's class. Written and read with the SDK's own preset code; before
// anything reaches the plug-in, the file's layout is checked, so that a
// damaged or foreign file is refused with a reason and leaves the instance
// as it was.
class Vst3PresetFile
{
public:
    // The instance's current states with the given meta information (XML, may
    // be empty). Empty when the plug-in gives no state.
    static std::vector<char> save (const Vst3Plugin& plugin, const std::string& metaInfoXml);

    static bool load (Vst3Plugin& plugin, const std::vector<char>& file, std::string& error);

    // The meta information chunk's XML, or an empty string.
    static std::string metaInfoOf (const std::vector<char>& file);

    static bool readFile (const std::string& path, std::vector<char>& contents);
    static bool writeFile (const std::string& path, const std::vector<char>& contents);

private:
    static bool checkLayout (const Vst3Plugin& plugin, const std::vector<char>& file, std::string& error);
};
