#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

// The LV2 bundle's description of the plug-in and its UI, as Turtle: the
// manifest that announces both, the plug-in's ports and properties (its
// parameters' ports from the processor's own parameters) and the UI's
// features.
class Lv2BundleTurtle
{
public:
    Lv2BundleTurtle (juce::AudioProcessor& processor, std::string binaryName, std::string description);

    std::string manifest() const;
    std::string plugin() const;
    std::string ui() const;

private:
    std::string parameterPorts() const;
    std::string parameterPort (const juce::RangedAudioParameter& parameter) const;
    std::string uiNotifications() const;

    juce::AudioProcessor& processor;
    const std::string binaryName;
    const std::string description;
};
