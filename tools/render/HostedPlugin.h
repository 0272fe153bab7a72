#pragma once

#include "StagedFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Vortelline as a host sees it: the VST3 bundle loaded through JUCE's VST3
// hosting, never linked in.
class HostedPlugin
{
public:
    // Returns nullptr and sets error when the bundle cannot be loaded.
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    // Sets a parameter, named as the plug-in publishes it, from a value in
    // its plain units ("on"/"off" for switches). Values outside the
    // parameter's range, or not numbers at all, are refused.
    bool setParameter (const juce::String& name, const juce::String& text, juce::String& error);
    void setBypass (bool shouldBypass);

    bool loadState (const juce::File& preset, juce::String& error);
    bool saveState (StagedFile& preset, juce::String& error);

    // Parameters set before this take effect from the first sample.
    bool prepare (int numChannels, double sampleRate, int blockSize, juce::String& error);
    void process (juce::AudioBuffer<float>& block);
    void release();

    juce::String describe() const;
    juce::File getBundle() const;
    juce::String getVersion() const;

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> loaded, juce::PluginDescription description, juce::File bundle);

    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;
    void handOverParameterValues();
    juce::String describeClasses() const;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription pluginDescription;
    juce::File bundleFile;
    juce::MidiBuffer noMidi;
};
