#include "HeldFrames.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
// The decoder hands out silence in place of a frame that fails its checksum
// and of frames lost between two good ones, so frames that follow an error
// are not all the file's own. A stream that is only cut short has its errors
// after the last frame.
struct FlacTally
{
    juce::int64 frames = 0;
    bool errorSeen = false;
    bool framesAfterAnError = false;
};

FLAC__StreamDecoderWriteStatus tallyFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*,
                                           void* context)
{
    auto& tally = *static_cast<FlacTally*> (context);
    tally.frames += frame->header.blocksize;
    tally.framesAfterAnError = tally.framesAfterAnError || tally.errorSeen;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void tallyError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* context)
{
    static_cast<FlacTally*> (context)->errorSeen = true;
}

struct FlacDecoderDeleter
{
    void operator() (FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete (decoder); }
};

juce::String cannotRead (const juce::File& file, const juce::String& reason)
{
    return "cannot read " + file.getFullPathName() + ": " + reason;
}
} // namespace

std::optional<juce::int64> HeldFrames::count (const juce::File& file, juce::AudioFormat& format, juce::int64 promised,
                                              juce::String& error)
{
   #if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return countFlac (file, promised, error);
   #endif

    return countUncompressed (file, format, promised, error);
}

std::optional<juce::int64> HeldFrames::countUncompressed (const juce::File& file, juce::AudioFormat& format, juce::int64 promised,
                                                          juce::String& error)
{
    // Mapping the data chunk clips it to the end of the file; nothing is
    // read, so this costs address space only.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));

    if (mapped == nullptr)
    {
        error = cannotRead (file, "its frames cannot be located");
        return std::nullopt;
    }

    if (! mapped->mapEntireFile())
        return 0;

    return juce::jmin (promised, mapped->getMappedSection().getEnd());
}

std::optional<juce::int64> HeldFrames::countFlac (const juce::File& file, juce::int64 promised, juce::String& error)
{
    // A FLAC stream says nothing about its length but the header's promise,
    // so it is decoded once to count what is really there.
    std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder (FLAC__stream_decoder_new());
    FlacTally tally;

    if (decoder == nullptr
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), tallyFrame, nullptr, tallyError, &tally)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        error = cannotRead (file, "the FLAC decoder cannot open it");
        return std::nullopt;
    }

    // A stream cut short stops the decoder with an error; the frames
    // counted up to there are what the file holds.
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());

    if (tally.framesAfterAnError)
    {
        error = cannotRead (file, "FLAC frames inside it are damaged or missing");
        return std::nullopt;
    }

    return juce::jmin (promised, tally.frames);
}
