#pragma once

#include "InputAudio.h"
#include "SequentialStream.h"

#include <memory>
#include <optional>

// WAV, AIFF or FLAC arriving through a stream, read as it comes: the stream
// is never searched, and its end is where the data stops or where the
// header says the audio ends, whichever comes first. A header that leaves
// the length open (0, or the largest value, as writers put there when they
// cannot go back to fill it in) does not promise anything.
class StreamedAudio
{
public:
    static std::optional<InputAudio> open (std::unique_ptr<SequentialStream> stream, const juce::String& name, juce::String& error);

private:
    static std::optional<InputAudio> openUncompressed (std::unique_ptr<SequentialStream> stream, const juce::String& name,
                                                       juce::String& error);
    static std::optional<InputAudio> openFlac (std::unique_ptr<SequentialStream> stream, const juce::String& name, juce::String& error);
};
