#pragma once

#include "presets/FactoryPreset.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

// What the command line asks vortelline-render to do.
struct RenderSettings
{
    juce::File plugin;
    juce::File input;
    bool inputIsStandardInput = false;
    juce::File output;
    bool demo = false;
    bool list = false;
    bool listPresets = false;
    bool bypass = false;
    int bitsPerSample = 32;
    int blockSize = 512;
    std::optional<int> maxBlockSize;
    juce::File stateToLoad;
    const FactoryPreset* factoryPreset = nullptr;
    juce::File stateToSave;
    juce::File spectrogram;
    juce::File inputCopy;

    // Parameter name as the plug-in publishes it -> value in plain units,
    // still as text; the plug-in checks them against its own ranges.
    std::map<juce::String, juce::String> parameterValues;

    // Returns the settings, or nothing with error set to a one-line reason.
    static std::optional<RenderSettings> parse (const juce::StringArray& arguments, juce::String& error);

    static juce::String usage();

    // The block size the plug-in is prepared for: hosts announce a largest
    // block and then play blocks of any size up to it.
    int announcedBlockSize() const noexcept;
};
