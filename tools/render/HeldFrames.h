#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

// How many of the frames an audio file's header promises the file really
// holds. JUCE's readers hand out silence for frames past the end of the
// data, and a damaged header can promise gigabytes, so only these frames may
// be rendered.
class HeldFrames
{
public:
    // The file as the reader reads it. Returns nothing and sets error when
    // the file cannot be checked, or when its data is damaged in a way the
    // reader would paper over.
    static std::optional<juce::int64> count (std::unique_ptr<juce::FileInputStream> file, juce::AudioFormat& format,
                                             juce::int64 promised, juce::String& error);

private:
    static std::optional<juce::int64> countUncompressed (std::unique_ptr<juce::FileInputStream> file, juce::AudioFormat& format,
                                                         juce::int64 promised, juce::String& error);
    static std::optional<juce::int64> countFlac (const juce::File& file, juce::int64 promised, juce::String& error);
};
