#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// How many of the frames an audio file's header promises the file really
// holds. JUCE's readers hand out silence for frames past the end of the
// data, and a damaged header can promise gigabytes, so only these frames may
// be rendered.
class HeldFrames
{
public:
    // Returns nothing and sets error when the file cannot be checked, or when
    // its data is damaged in a way the reader would paper over.
    static std::optional<juce::int64> count (const juce::File& file, juce::AudioFormat& format, juce::int64 promised,
                                             juce::String& error);

private:
    static std::optional<juce::int64> countUncompressed (const juce::File& file, juce::AudioFormat& format, juce::int64 promised,
                                                         juce::String& error);
    static std::optional<juce::int64> countFlac (const juce::File& file, juce::int64 promised, juce::String& error);
};
