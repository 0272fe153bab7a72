#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

// The audio to render, handed out block by block so that memory does not
// grow with its length: a file, bounded by the frames it really holds, or
// the built-in demo.
struct InputAudio
{
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 numFrames = 0;

    // Fills the whole block with the frames from firstFrame on; false when
    // the file cannot be read there.
    std::function<bool (juce::AudioBuffer<float>& block, juce::int64 firstFrame)> read;

    // Returns nothing and sets error when the file is missing, is not audio
    // the tool reads, or holds none. Sets shortfall to a one-line notice when
    // the header promises more frames than the file holds.
    static std::optional<InputAudio> fromFile (const juce::File& file, juce::String& error, juce::String& shortfall);
    static InputAudio fromDemo();
};
