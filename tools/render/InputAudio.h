#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>

// The audio to render, handed out block by block so that memory does not
// grow with its length: a file, bounded by the frames it really holds; a
// stream (standard input, a pipe or a FIFO), read as it arrives; or the
// built-in demo.
struct InputAudio
{
    using ReadNext = std::function<std::optional<int> (juce::AudioBuffer<float>& block, juce::String& error)>;

    int numChannels = 0;
    double sampleRate = 0.0;

    // Known before reading for a file and the demo; a stream's ends when it
    // does.
    std::optional<juce::int64> length;

    // Fills the block from its start with the next frames and returns how
    // many it filled: the whole block but at the end, 0 past it. Returns
    // nothing and sets error when the data is damaged.
    ReadNext readNext;

    // Once every frame has been read: a one-line notice when the input ended
    // before the frames its header promised, or nothing.
    std::function<juce::String()> describeShortfall;

    // Returns nothing and sets error when the file is missing, is not audio
    // the tool reads, or holds none.
    static std::optional<InputAudio> fromFile (const juce::File& file, juce::String& error);
    static std::optional<InputAudio> fromStandardInput (juce::String& error);
    static InputAudio fromDemo();

    // Standard input, a FIFO or any other file that is not a regular one is
    // read as a stream.
    static bool isStream (const juce::File& file);
};
