/*
 * Turns a file, a stream or the built-in demo into an InputAudio whose readNext hands out
 * consecutive blocks. Anything that is not a regular file goes to StreamedAudio; a regular file is
 * opened through a format reader and checked for format, sample size, channels and length, and its
 * frames are then counted. File and demo share readInOrder, which keeps the position and stops at
 * the length it is given. The returned closures own the reader or samples through shared pointers,
 * so they outlive the function that made them.
 */
#include "InputAudio.h"

#include "DemoSignal.h"
#include "HeaderCorrectedFile.h"
#include "HeldFrames.h"
#include "SequentialStream.h"
#include "StreamedAudio.h"
#include "UncompressedHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace
{
constexpr int maxChannels = 2;

void registerReadableFormats (juce::AudioFormatManager& formats)
{
    // The manager takes ownership of each format, and readerFor tries them in this order.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
}

using OpenFile = std::function<std::unique_ptr<juce::FileInputStream>()>;

// How the file is read: as it is, or, when its header declares samples that
// are not whole bytes, with the sizes of those bytes in their place.
OpenFile openerFor (const juce::File& file)
{
    juce::FileInputStream headerStream (file);
    // A file that cannot be opened or has no header found here gives no value, and so is read as
    // it is.
    auto header = headerStream.openedOk() ? UncompressedHeader::find (headerStream, std::nullopt) : std::nullopt;

    if (! header || ! header->hasPartByteSamples())
        return [file] { return file.createInputStream(); };

    // The corrected header is captured by value because the opener is called again later: once for
    // each format tried and once more to count the frames. Each call gives a new stream.
    return [file, corrected = *header]() -> std::unique_ptr<juce::FileInputStream> {
        auto stream = std::make_unique<HeaderCorrectedFile> (file, corrected);
        return stream->openedOk() ? std::move (stream) : nullptr;
    };
}

// As the framework picks a reader for a file: the first format that takes
// both its name's extension and its bytes.
juce::AudioFormatReader* readerFor (const juce::AudioFormatManager& formats, const juce::File& file, const OpenFile& open)
{
    // Each format gets a new stream, since createReaderFor deletes the one it was given when it
    // refuses it.
    for (auto* format : formats)
        if (format->canHandleFile (file))
            if (auto stream = open())
                if (auto* reader = format->createReaderFor (stream.release(), true))
                    return reader;

    return nullptr;
}

// A reader carries only its format's name, so the format is looked up by it. The pointer belongs
// to the manager and must not be used after it is gone.
juce::AudioFormat* formatThatMade (const juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format;

    return nullptr;
}

juce::String describeFileShortfall (const juce::File& file, juce::int64 promised, juce::int64 held)
{
    return file.getFileName() + ": the header promises " + juce::String (promised) + " frames but the file holds only "
         + juce::String (held) + "; rendering those " + juce::String (held);
}

// Hands out the frames of a known length in order, whatever reads them.
template <typename ReadAt>
InputAudio::ReadNext readInOrder (juce::int64 length, ReadAt readAt)
{
    // The position is shared because std::function may be copied: all copies advance the same
    // count instead of starting again at 0.
    auto nextFrame = std::make_shared<juce::int64> (0);

    return [length, readAt, nextFrame] (juce::AudioBuffer<float>& block, juce::String& error) -> std::optional<int> {
        // With 1000 frames and blocks of 512, successive calls give 512, 488 and then 0. The
        // minimum is taken in 64 bits and is at most the block's size, so the cast keeps its
        // value.
        const auto frames = (int) juce::jmin ((juce::int64) block.getNumSamples(), length - *nextFrame);

        if (frames <= 0)
            return 0;

        // This buffer refers to the caller's memory, so the read lands in the block itself and
        // leaves the samples after a short last part untouched.
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), block.getNumChannels(), frames);

        if (! readAt (part, *nextFrame))
        {
            error = "cannot read the input: the audio data is damaged";
            return std::nullopt;
        }

        *nextFrame += frames;
        return frames;
    };
}

std::optional<InputAudio> openStream (std::unique_ptr<SequentialStream> stream, const juce::String& name, juce::String& error)
{
    if (stream == nullptr)
    {
        error = "cannot read " + name + ": it cannot be opened";
        return std::nullopt;
    }

    return StreamedAudio::open (std::move (stream), name, error);
}
} // namespace

bool InputAudio::isStream (const juce::File& file)
{
    std::error_code error;
    // Links are followed, so a link to a FIFO is a stream too. The error_code overload reports
    // failure without throwing, and a missing file gives false, leaving fromFile to report it.
    const auto status = std::filesystem::status (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), error);
    return ! error && std::filesystem::exists (status) && ! std::filesystem::is_regular_file (status)
        && ! std::filesystem::is_directory (status);
}

std::optional<InputAudio> InputAudio::fromStandardInput (juce::String& error)
{
    return openStream (std::make_unique<SequentialStream>(), "standard input", error);
}

std::optional<InputAudio> InputAudio::fromFile (const juce::File& file, juce::String& error)
{
    // This comes first because the code below opens the file several times, which would lose data
    // from a pipe.
    if (isStream (file))
        return openStream (SequentialStream::open (file), file.getFullPathName(), error);

    if (! file.existsAsFile())
    {
        error = "cannot read " + file.getFullPathName() + ": no such file";
        return std::nullopt;
    }

    juce::AudioFormatManager formats;
    registerReadableFormats (formats);
    const auto open = openerFor (file);
    // Shared rather than unique because the read closure must be copyable to fit in a
    // std::function.
    std::shared_ptr<juce::AudioFormatReader> reader (readerFor (formats, file, open));
    auto* format = reader != nullptr ? formatThatMade (formats, *reader) : nullptr;

    if (format == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file, or damaged";
        return std::nullopt;
    }

    if (! format->isCompressed() && ! UncompressedHeader::readsSampleSize (reader->bitsPerSample))
    {
        error = "cannot read " + file.getFullPathName() + ": " + UncompressedHeader::describeUnreadableSampleSize (reader->bitsPerSample);
        return std::nullopt;
    }

    if (reader->numChannels < 1 || reader->numChannels > (unsigned int) maxChannels)
    {
        error = file.getFileName() + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported";
        return std::nullopt;
    }

    const auto promised = reader->lengthInSamples;

    if (promised <= 0 || reader->sampleRate <= 0.0)
    {
        error = file.getFileName() + " holds no audio that can be read";
        return std::nullopt;
    }

    // Counting uses a stream of its own, apart from the reader's. No value means the count failed
    // and error is set; a value of 0 means there are no frames.
    const auto held = HeldFrames::count (open(), *format, promised, error);

    if (! held)
        return std::nullopt;

    if (*held == 0)
    {
        error = file.getFileName() + ": the header promises " + juce::String (promised) + " frames but the file holds none";
        return std::nullopt;
    }

    const auto shortfall = *held < promised ? describeFileShortfall (file, promised, *held) : juce::String();

    // The length is what was counted, not what was promised: a header giving 1000 frames over data
    // for 600 yields 600 frames and the notice.
    return InputAudio { (int) reader->numChannels, reader->sampleRate, *held,
                        readInOrder (*held, [reader] (juce::AudioBuffer<float>& block, juce::int64 firstFrame) {
                            return reader->read (&block, 0, block.getNumSamples(), firstFrame, true, true);
                        }),
                        [shortfall] { return shortfall; } };
}

InputAudio InputAudio::fromDemo()
{
    // The whole demo is held in memory, so reading it is a plain copy that has no failure to
    // report.
    const auto samples = std::make_shared<const juce::AudioBuffer<float>> (DemoSignal::render());

    return InputAudio { samples->getNumChannels(), DemoSignal::sampleRate, samples->getNumSamples(),
                        readInOrder (samples->getNumSamples(), [samples] (juce::AudioBuffer<float>& block, juce::int64 firstFrame) {
                            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                                block.copyFrom (channel, 0, *samples, channel, (int) firstFrame, block.getNumSamples());
                            return true;
                        }),
                        [] { return juce::String(); } };
}
