#pragma once

#include "Vst3Plugin.h"

#include <optional>
#include <string>

// The VST3's parameters by name and its own text conversions: what the
// CLAP plug-in's texts and states are held against.
std::optional<Steinberg::Vst::ParamID> vst3ParameterId (const Vst3Plugin& plugin, const std::string& name);

// getParamValueByString(); nothing when the VST3 refuses the text.
std::optional<Steinberg::Vst::ParamValue> vst3ValueForText (const Vst3Plugin& plugin, Steinberg::Vst::ParamID id,
                                                             const std::string& text);

// getParamStringByValue().
std::string vst3Text (const Vst3Plugin& plugin, Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalised);

// Sets the parameter named to what the text reads as, as a host's
// controller does; false when there is no such parameter or text.
bool setVst3FromText (Vst3Plugin& plugin, const std::string& name, const std::string& text);
