#pragma once

#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

// Moves a parameter the way a host or the editor does: a plain value is
// normalised through the parameter's own range and sent with notification.
inline juce::RangedAudioParameter& parameterOf (VortellineAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

inline void setPlainValue (VortellineAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

inline float plainValueOf (VortellineAudioProcessor& processor, const juce::String& id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The four settings, as plain values.
struct PedalSettings
{
    float rate, phaserDepth, chorusDepth, color;
};

inline void setSettings (VortellineAudioProcessor& processor, const PedalSettings& settings)
{
    setPlainValue (processor, rateParamId, settings.rate);
    setPlainValue (processor, phaserDepthParamId, settings.phaserDepth);
    setPlainValue (processor, chorusDepthParamId, settings.chorusDepth);
    setPlainValue (processor, colorParamId, settings.color);
}
