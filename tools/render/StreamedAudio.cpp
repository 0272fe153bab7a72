#include "StreamedAudio.h"

#include "FlacStreamDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <limits>

namespace
{
constexpr int maxChannels = 2;
constexpr int magicBytes = 4;
constexpr juce::int64 riffHeaderBytes = 12;
constexpr juce::int64 chunkHeaderBytes = 8;
constexpr juce::int64 ssndFieldBytes = 8;

// Writers that cannot go back to fill in the data's length put 0 there, or
// a value close to the largest the field holds.
constexpr juce::uint32 lengthLeftOpenFrom = 0x7ffff000;

// Enough that no sample position of an open-ended stream reaches it.
constexpr juce::int64 openEndedLength = std::numeric_limits<juce::int64>::max() / 64;

enum class Container { wav, aiff, flac, unknown };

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

// Where the audio data begins, how many bytes the header gives it, and the
// size fields a reader would otherwise follow past the data.
struct DataChunk
{
    juce::int64 start = 0;
    juce::uint32 declaredBytes = 0;
    juce::int64 chunkSizeField = 0;
    juce::uint32 chunkSizeUpToData = 0;
};

juce::uint32 fromBytes (const unsigned char* bytes, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
}

void toBytes (juce::MemoryBlock& block, juce::int64 offset, juce::uint32 value, bool bigEndian)
{
    auto* bytes = static_cast<unsigned char*> (block.getData()) + offset;

    for (int i = 0; i < 4; ++i)
        bytes[bigEndian ? 3 - i : i] = (unsigned char) (value >> (8 * i));
}

bool leftOpen (juce::uint32 declaredBytes)
{
    return declaredBytes == 0 || declaredBytes >= lengthLeftOpenFrom;
}

// Where the container ends by its own size field, unless a streaming writer
// left that open.
std::optional<juce::int64> containerEnd (SequentialStream& stream, bool isAiff)
{
    unsigned char sizeField[magicBytes];

    if (! stream.setPosition (magicBytes) || stream.read (sizeField, magicBytes) != magicBytes)
        return std::nullopt;

    const auto size = fromBytes (sizeField, isAiff);
    return leftOpen (size) ? std::nullopt : std::optional<juce::int64> (chunkHeaderBytes + size);
}

// Walks the chunks from the start of the stream to the audio data, which in
// a WAV file is the "data" chunk and in an AIFF file the "SSND" chunk. It
// gives up where the readers of files give up, so that a stream is read as
// the same bytes in a file would be or not at all: at the end of the
// container, and (WAV) at an empty chunk, which ends their walk.
std::optional<DataChunk> findData (SequentialStream& stream, bool isAiff)
{
    const auto end = containerEnd (stream, isAiff);

    if (! stream.setPosition (riffHeaderBytes))
        return std::nullopt;

    for (;;)
    {
        unsigned char header[chunkHeaderBytes];

        if ((end && stream.getPosition() >= *end)
            || stream.read (header, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
            return std::nullopt;

        const auto size = fromBytes (header + magicBytes, isAiff);
        const auto sizeField = stream.getPosition() - magicBytes;

        if (! isAiff && std::memcmp (header, "data", magicBytes) == 0)
            return DataChunk { stream.getPosition(), size, sizeField, 0 };

        if (isAiff && std::memcmp (header, "SSND", magicBytes) == 0)
        {
            unsigned char fields[ssndFieldBytes];

            if (stream.read (fields, (int) ssndFieldBytes) != (int) ssndFieldBytes)
                return std::nullopt;

            const auto offset = fromBytes (fields, true);
            const auto upToData = (juce::uint32) ssndFieldBytes + offset;

            if (! stream.setPosition (stream.getPosition() + offset))
                return std::nullopt;

            return DataChunk { stream.getPosition(), size >= upToData ? size - upToData : 0, sizeField, upToData };
        }

        if (! isAiff && size == 0)
            return std::nullopt;

        if ((juce::uint64) stream.getPosition() + size > SequentialStream::keptBytesLimit
            || ! stream.setPosition (stream.getPosition() + size + (size & 1)))
            return std::nullopt;
    }
}

// A reader follows the container's and the data chunk's sizes past the
// data, which a stream cannot come back from: both are made to end where
// the data begins, so the reader stops there and reads the data in order.
void endHeaderAtData (SequentialStream& stream, const DataChunk& data, bool isAiff)
{
    auto& kept = stream.keptBytes();
    toBytes (kept, magicBytes, (juce::uint32) (data.start - chunkHeaderBytes), isAiff);
    toBytes (kept, data.chunkSizeField, data.chunkSizeUpToData, isAiff);
    stream.setPosition (0);
}

std::optional<juce::int64> promisedFrames (juce::uint32 declaredBytes, int bytesPerFrame)
{
    if (leftOpen (declaredBytes) || bytesPerFrame <= 0)
        return std::nullopt;

    return (juce::int64) declaredBytes / bytesPerFrame;
}

juce::String cannotRead (const juce::String& name, const juce::String& reason)
{
    return "cannot read " + name + ": " + reason;
}

// The sample sizes the WAV and AIFF readers copy; they take the frames of
// others for zero bytes.
bool readableSampleSize (unsigned int bitsPerSample)
{
    return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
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
        case Container::wav:  return openUncompressed (std::move (stream), false, name, error);
        case Container::aiff: return openUncompressed (std::move (stream), true, name, error);
        case Container::flac: return openFlac (std::move (stream), name, error);
        case Container::unknown: break;
    }

    error = notAStreamWeRead (name);
    return std::nullopt;
}

std::optional<InputAudio> StreamedAudio::openUncompressed (std::unique_ptr<SequentialStream> stream, bool isAiff,
                                                           const juce::String& name, juce::String& error)
{
    const auto data = findData (*stream, isAiff);

    if (! data || data->start > (juce::int64) stream->keptBytes().getSize())
    {
        error = notAStreamWeRead (name);
        return std::nullopt;
    }

    endHeaderAtData (*stream, *data, isAiff);
    auto* source = stream.get();
    std::unique_ptr<juce::AudioFormat> format;

    if (isAiff)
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

    if (! readableSampleSize (reader->bitsPerSample))
    {
        error = cannotRead (name, juce::String (reader->bitsPerSample) + "-bit samples are not supported (8, 16, 24 or 32 bits are)");
        return std::nullopt;
    }

    const auto bytesPerFrame = (int) reader->numChannels * reader->bitsPerSample / 8;
    auto progress = std::make_shared<Progress> (Progress { promisedFrames (data->declaredBytes, bytesPerFrame) });
    reader->lengthInSamples = progress->promised.value_or (openEndedLength);

    // Frames are counted by the bytes taken from the stream: past its end a
    // reader hands out silence.
    auto readNext = [reader, source, bytesPerFrame, progress] (juce::AudioBuffer<float>& block, juce::String&) -> std::optional<int> {
        const auto wanted = progress->framesLeftFor (block.getNumSamples());

        if (wanted <= 0)
            return 0;

        const auto before = source->getPosition();
        reader->read (&block, 0, wanted, progress->framesRead, true, true);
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

        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), block.getNumChannels(), wanted);
        const auto frames = decoder->readNext (part, damage);

        if (frames)
            progress->framesRead += *frames;

        return frames;
    };

    return InputAudio { decoder->getNumChannels(), decoder->getSampleRate(), std::nullopt, std::move (readNext),
                        [progress, name] { return progress->describeShortfall (name); } };
}
