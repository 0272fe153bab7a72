#include "HeldFrames.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
// The decoder hands out silence in place of a frame that fails its checksum
// and of frames lost between two good ones, so frames that follow an error
// are not all the file's own. A stream that is only cut short has its errors
// after the last frame. A frame the header did not announce (larger than its
// largest block, or of another channel count) is damage too, as it is in a
// stream.
struct FlacTally
{
    juce::int64 frames = 0;
    unsigned int largestBlock = 0;
    unsigned int channels = 0;
    bool errorSeen = false;
    bool framesAfterAnError = false;
    bool frameRefused = false;
};

FLAC__StreamDecoderWriteStatus tallyFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*,
                                           void* context)
{
    auto& tally = *static_cast<FlacTally*> (context);

    if (frame->header.blocksize > tally.largestBlock || frame->header.channels != tally.channels)
    {
        tally.frameRefused = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    tally.frames += frame->header.blocksize;
    tally.framesAfterAnError = tally.framesAfterAnError || tally.errorSeen;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void tallyHeader (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* context)
{
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;

    auto& tally = *static_cast<FlacTally*> (context);
    tally.largestBlock = block->data.stream_info.max_blocksize;
    tally.channels = block->data.stream_info.channels;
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

std::optional<juce::int64> HeldFrames::count (std::unique_ptr<juce::FileInputStream> file, juce::AudioFormat& format,
                                              juce::int64 promised, juce::String& error)
{
    if (file == nullptr)
    {
        error = "cannot read the input: it cannot be opened again";
        return std::nullopt;
    }

   #if JUCE_USE_FLAC
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return countFlac (file->getFile(), promised, error);
   #endif

    return countUncompressed (std::move (file), format, promised, error);
}

std::optional<juce::int64> HeldFrames::countUncompressed (std::unique_ptr<juce::FileInputStream> file, juce::AudioFormat& format,
                                                          juce::int64 promised, juce::String& error)
{
    // Mapping the data chunk clips it to the end of the file; nothing is
    // read, so this costs address space only.
    const auto name = file->getFile();
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file.release()));

    if (mapped == nullptr)
    {
        error = cannotRead (name, "its frames cannot be located");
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
        || FLAC__stream_decoder_init_file (decoder.get(), file.getFullPathName().toRawUTF8(), tallyFrame, tallyHeader, tallyError, &tally)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        error = cannotRead (file, "the FLAC decoder cannot open it");
        return std::nullopt;
    }

    // A stream cut short stops the decoder with an error; the frames
    // counted up to there are what the file holds.
    FLAC__stream_decoder_process_until_end_of_stream (decoder.get());

    if (tally.framesAfterAnError || tally.frameRefused)
    {
        error = cannotRead (file, "FLAC frames inside it are damaged or missing");
        return std::nullopt;
    }

    return juce::jmin (promised, tally.frames);
}
