/*
 * Looks up VST3 parameters by title and converts between text and normalised values through the
 * plug-in's own controller. Setting from text chains the lookup, the parse and the write, and
 * stops before the write when either of the first two yields nothing.
 */
#include "Vst3Texts.h"

#include <public.sdk/source/vst/utility/stringconvert.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

std::optional<ParamID> vst3ParameterId (const Vst3Plugin& plugin, const std::string& name)
{
    for (const auto& info : plugin.parameterInfos())
        if (toUtf8 (info.title) == name)
            return info.id;

    return std::nullopt;
}

std::optional<ParamValue> vst3ValueForText (const Vst3Plugin& plugin, ParamID id, const std::string& text)
{
    String128 wide {};
    ParamValue normalised = 0.0;

    if (! StringConvert::convert (text, wide) || plugin.controller().getParamValueByString (id, wide, normalised) != kResultOk)
        return std::nullopt;

    return normalised;
}

std::string vst3Text (const Vst3Plugin& plugin, ParamID id, ParamValue normalised)
{
    // Zeroed first, so a controller that writes nothing gives an empty string.
    String128 text {};
    plugin.controller().getParamStringByValue (id, normalised, text);
    return toUtf8 (text);
}

bool setVst3FromText (Vst3Plugin& plugin, const std::string& name, const std::string& text)
{
    const auto id = vst3ParameterId (plugin, name);
    const auto normalised = id ? vst3ValueForText (plugin, *id, text) : std::nullopt;

    if (! normalised)
        return false;

    // Only the controller is told here; no parameter change is queued for processing.
    plugin.controller().setParamNormalized (*id, *normalised);
    return true;
}
