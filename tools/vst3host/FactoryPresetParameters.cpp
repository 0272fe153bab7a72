#include "FactoryPresetParameters.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Steinberg;

namespace
{
// How each table column reaches the plug-in: its parameter's title as the
// edit controller lists it, and its ID in the saved state.
struct Column
{
    const char* title;
    const char* stateId;
    float FactoryPreset::* value;
};

constexpr float switchOff = 0.0f;
constexpr float switchOn = 1.0f;
constexpr float switchThreshold = 0.5f;
constexpr float middleOfRange = 0.5f;

const Column floatColumns[] {
    { "Rate", "RT", &FactoryPreset::rateHz },
    { "Phaser Depth", "PD", &FactoryPreset::phaserDepthHz },
    { "Chorus Depth", "CD", &FactoryPreset::chorusDepthSeconds },
};

constexpr const char* colorTitle = "Color";
constexpr const char* colorStateId = "CLR";

std::optional<Vst::ParamID> findParameter (const Vst3Plugin& plugin, const std::string& title)
{
    for (const auto& info : plugin.parameterInfos())
        if (toUtf8 (info.title) == title)
            return info.id;

    return std::nullopt;
}

// The state is the parameter tree as XML, one <PARAM id="..." value="..."/>
// per parameter, behind a short binary frame.
std::optional<float> valueInState (const std::vector<char>& state, const std::string& stateId)
{
    const std::string text (state.begin(), state.end());
    const auto element = text.find ("<PARAM id=\"" + stateId + "\"");
    const std::string valueAttribute = "value=\"";
    const auto value = element == std::string::npos ? std::string::npos : text.find (valueAttribute, element);

    if (value == std::string::npos || text.find ('>', element) < value)
        return std::nullopt;

    return (float) std::strtod (text.c_str() + value + valueAttribute.size(), nullptr);
}

// The plug-in ignores a change to within a float rounding of the value it
// has, so the parameter goes to the far end of its range first.
float heldAfterSetting (Vst3Plugin& plugin, Vst::ParamID id, const char* stateId, float normalised)
{
    plugin.controller().setParamNormalized (id, normalised < middleOfRange ? 1.0 : 0.0);
    plugin.controller().setParamNormalized (id, normalised);
    return valueInState (plugin.saveComponentState(), stateId).value_or (std::nanf (""));
}

// A VST3 host speaks to the plug-in in normalised values only; the plug-in
// takes them as floats and maps them onto its parameter's grid in its own
// way. That mapping only ever rises, so halving the interval between floats
// finds the lowest normalised value that gives the wanted one.
bool setExactly (Vst3Plugin& plugin, const char* title, const char* stateId, float wanted, std::string& error)
{
    const auto id = findParameter (plugin, title);

    if (! id)
    {
        error = std::string ("the plug-in has no parameter \"") + title + "\"";
        return false;
    }

    auto low = 0.0f, high = 1.0f;

    while (std::nextafter (low, high) < high)
    {
        const auto middle = 0.5f * (low + high);
        (heldAfterSetting (plugin, *id, stateId, middle) < wanted ? low : high) = middle;
    }

    const auto held = heldAfterSetting (plugin, *id, stateId, high);

    if (held == wanted)
        return true;

    error = std::string ("\"") + title + "\" cannot hold exactly " + std::to_string (wanted) + " (the nearest it holds is "
          + std::to_string (held) + ")";
    return false;
}
} // namespace

bool FactoryPresetParameters::apply (Vst3Plugin& plugin, const FactoryPreset& preset, std::string& error)
{
    for (const auto& column : floatColumns)
        if (! setExactly (plugin, column.title, column.stateId, preset.*column.value, error))
            return false;

    return setExactly (plugin, colorTitle, colorStateId, preset.color ? switchOn : switchOff, error);
}

std::optional<FactoryPreset> FactoryPresetParameters::readFromState (const Vst3Plugin& plugin)
{
    const auto state = plugin.saveComponentState();
    FactoryPreset values { "", "", 0.0f, 0.0f, 0.0f, false };

    for (const auto& column : floatColumns)
    {
        const auto value = valueInState (state, column.stateId);
        if (! value)
            return std::nullopt;

        values.*column.value = *value;
    }

    const auto color = valueInState (state, colorStateId);
    if (! color)
        return std::nullopt;

    values.color = *color >= switchThreshold;
    return values;
}
