/*
 * Turns a forward-only stream into an InputAudio whose samples are pulled block by block. The
 * first four bytes choose the path: WAV and AIFF have their kept header bytes rewritten and then
 * go to a JUCE reader, FLAC goes to its own decoder. Either way the result holds two lambdas that
 * share one Progress: the first reads and counts frames, the second compares that count with the
 * header's promise. The reading lambda also keeps the reader or decoder alive.
 */
#include "StreamedAudio.h"

#include "FlacStreamDecoder.h"
#include "UncompressedHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <limits>

namespace
{
constexpr int maxChannels = 2;
constexpr int magicBytes = 4;

// Enough that no sample position of an open-ended stream reaches it.
constexpr juce::int64 openEndedLength = std::numeric_limits<juce::int64>::max() / 64;

enum class Container { wav, aiff, flac, unknown };

// Leaves the stream back at byte 0, which the open methods count on. A stream shorter than four
// bytes is unknown.
Container recognise (SequentialStream& stream)
{
    char magic[magicBytes] {};
    const auto got = stream.read (magic, magicBytes);
    stream.setPosition (0);

    if (got < magicBytes)
        return Container::unknown;

    if (std::memcmp (magic, "RIFF", magicBytes) == 0)
        return Container::wav;

    if (std::memcmp (magic, "FORM", magicBytes) == 0)
        return Container::aiff;

    return std::memcmp (magic, "fLaC", magicBytes) == 0 ? Container::flac : Container::unknown;
}

// A reader follows the container's and the data chunk's sizes past the
// data, which a stream cannot come back from: both are made to end where
// the data begins, so the reader stops there and reads the data in order.
void endHeaderAtData (SequentialStream& stream, const UncompressedHeader& header)
{
    // The edits go to the kept bytes, which the stream hands out again after the return to 0, so
    // the reader parses the changed header.
    auto& kept = stream.keptBytes();
    header.endAtData (kept);
    header.giveSampleSizesInWholeBytes (kept.getData(), 0, kept.getSize());
    stream.setPosition (0);
}

// Whole frames only: 1001 declared bytes at 4 bytes a frame promise 250. No value means that the
// length is open, not that it is zero.
std::optional<juce::int64> promisedFrames (juce::uint32 declaredBytes, int bytesPerFrame)
{
    if (UncompressedHeader::leavesLengthOpen (declaredBytes) || bytesPerFrame <= 0)
        return std::nullopt;

    return (juce::int64) declaredBytes / bytesPerFrame;
}

juce::String cannotRead (const juce::String& name, const juce::String& reason)
{
    return "cannot read " + name + ": " + reason;
}

juce::String notAStreamWeRead (const juce::String& name)
{
    return cannotRead (name, "not a WAV, AIFF or FLAC stream, or damaged");
}

// Counts what arrived, to say so when the stream ends before its promise.
struct Progress
{
    std::optional<juce::int64> promised;
    juce::int64 framesRead = 0;

    // A promise of 600 frames read in blocks of 512 gives 512, then 88, then 0. The minimum is
    // taken in 64 bits before narrowing, as the frames left may exceed an int.
    int framesLeftFor (int blockSize) const
    {
        return promised ? (int) juce::jmin ((juce::int64) blockSize, *promised - framesRead) : blockSize;
    }

    juce::String describeShortfall (const juce::String& name) const
    {
        if (! promised || framesRead >= *promised)
            return {};

        return name + ": the header promises " + juce::String (*promised) + " frames but the stream held only "
             + juce::String (framesRead) + "; rendered those " + juce::String (framesRead);
    }
};
} // namespace

std::optional<InputAudio> StreamedAudio::open (std::unique_ptr<SequentialStream> stream, const juce::String& name, juce::String& error)
{
    switch (recognise (*stream))
    {
        case Container::wav:
        case Container::aiff: return openUncompressed (std::move (stream), name, error);
        case Container::flac: return openFlac (std::move (stream), name, error);
        case Container::unknown: break;
    }

    error = notAStreamWeRead (name);
    return std::nullopt;
}

std::optional<InputAudio> StreamedAudio::openUncompressed (std::unique_ptr<SequentialStream> stream, const juce::String& name,
                                                           juce::String& error)
{
    const auto header = UncompressedHeader::find (*stream, SequentialStream::keptBytesLimit);

    // The limit in find covers the chunks it steps over, but an SSND offset can still carry
    // dataStart beyond it. The bytes before the data must all be kept, since they are edited and
    // read a second time.
    if (! header || header->dataStart > (juce::int64) stream->keptBytes().getSize())
    {
        error = notAStreamWeRead (name);
        return std::nullopt;
    }

    endHeaderAtData (*stream, *header);
    // The reader takes over the stream, and deletes it if opening fails, so this pointer is valid
    // only while the reader lives; readNext holds both.
    auto* source = stream.get();
    std::unique_ptr<juce::AudioFormat> format;

    if (header->isAiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::shared_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1 || reader->bitsPerSample <= 0)
    {
        error = notAStreamWeRead (name);
        return std::nullopt;
    }

    if (reader->numChannels > (unsigned int) maxChannels)
    {
        error = name + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported";
        return std::nullopt;
    }

    // Part-byte sizes below 32 were already rounded up in the header, so what fails here is a size
    // such as 64.
    if (! UncompressedHeader::readsSampleSize (reader->bitsPerSample))
    {
        error = cannotRead (name, UncompressedHeader::describeUnreadableSampleSize (reader->bitsPerSample));
        return std::nullopt;
    }

    const auto bytesPerFrame = (int) (reader->numChannels * reader->bitsPerSample / 8);
    auto progress = std::make_shared<Progress> (Progress { promisedFrames (header->declaredBytes, bytesPerFrame) });
    // The edited header tells the reader that no audio follows, so the length it worked out is
    // replaced; otherwise it would hand out silence.
    reader->lengthInSamples = progress->promised.value_or (openEndedLength);

    // Frames are counted by the bytes taken from the stream: past its end a
    // reader hands out silence.
    auto readNext = [reader, source, bytesPerFrame, progress] (juce::AudioBuffer<float>& block, juce::String&) -> std::optional<int> {
        const auto wanted = progress->framesLeftFor (block.getNumSamples());

        if (wanted <= 0)
            return 0;

        const auto before = source->getPosition();
        reader->read (&block, 0, wanted, progress->framesRead, true, true);
        // With 4-byte frames, 1022 bytes arriving before the end count as 255 frames.
        const auto frames = (int) ((source->getPosition() - before) / bytesPerFrame);
        progress->framesRead += frames;
        return frames;
    };

    return InputAudio { (int) reader->numChannels, reader->sampleRate, std::nullopt, std::move (readNext),
                        [progress, name] { return progress->describeShortfall (name); } };
}

std::optional<InputAudio> StreamedAudio::openFlac (std::unique_ptr<SequentialStream> stream, const juce::String& name,
                                                   juce::String& error)
{
    std::shared_ptr<FlacStreamDecoder> decoder (FlacStreamDecoder::open (std::move (stream), name, error));

    if (decoder == nullptr)
        return std::nullopt;

    auto progress = std::make_shared<Progress> (Progress { decoder->getPromisedLength() });

    auto readNext = [decoder, progress] (juce::AudioBuffer<float>& block, juce::String& damage) -> std::optional<int> {
        const auto wanted = progress->framesLeftFor (block.getNumSamples());

        if (wanted <= 0)
            return 0;

        // Wraps the block's own channel memory without copying, and is only wanted frames long, so
        // that the decoder stops at the promise.
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), block.getNumChannels(), wanted);
        const auto frames = decoder->readNext (part, damage);

        if (frames)
            progress->framesRead += *frames;

        return frames;
    };

    return InputAudio { decoder->getNumChannels(), decoder->getSampleRate(), std::nullopt, std::move (readNext),
                        [progress, name] { return progress->describeShortfall (name); } };
}
