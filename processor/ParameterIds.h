#pragma once

#include <juce_core/juce_core.h>

// The IDs under which the parameters are published to hosts and stored in
// saved state. Changing any of them breaks existing projects.
namespace
{
const juce::String rateParamId { "RT" };
const juce::String phaserDepthParamId { "PD" };
const juce::String chorusDepthParamId { "CD" };
const juce::String colorParamId { "CLR" };

// The bypass is published to hosts but kept out of the saved settings.
const juce::String bypassParamId { "byps" };
} // namespace
