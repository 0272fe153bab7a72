#pragma once

#include "HostedPlugin.h"
#include "Spectrogram.h"
#include "StagedFile.h"
#include "WavFileOutput.h"

#include <memory>
#include <optional>
#include <vector>

struct RenderSettings;

// Every file a run writes: the rendered WAV and, when asked for, the input
// as rendered, the plug-in's state and a spectrogram. Each is staged beside
// its destination, and none replaces its destination until all of them have
// been written, flushed and checked, so a run that fails anywhere leaves
// every destination as it found it.
class RenderOutputs
{
public:
    // The input's length sets the spectrogram's time axis; without one there
    // is no spectrogram to draw as the audio passes.
    static std::optional<RenderOutputs> open (const RenderSettings& settings, double sampleRate, int numChannels,
                                              std::optional<juce::int64> inputLength, juce::String& error);

    bool addInput (const juce::AudioBuffer<float>& block, juce::String& error);
    bool addOutput (const juce::AudioBuffer<float>& block, juce::String& error);

    // Writes the plug-in's state and the spectrogram, then finishes every
    // file and moves them into place.
    bool complete (HostedPlugin& plugin, juce::String& error);

private:
    RenderOutputs() = default;

    bool finishAll (HostedPlugin& plugin, juce::String& error);
    bool commitAll (juce::String& error);
    std::vector<StagedFile*> stagedFiles() const;

    std::unique_ptr<WavFileOutput> output;
    std::unique_ptr<WavFileOutput> inputCopy;
    std::unique_ptr<StagedFile> stateFile;
    std::unique_ptr<StagedFile> spectrogramFile;
    std::unique_ptr<Spectrogram> spectrogram;
};
