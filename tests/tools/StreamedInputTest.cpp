#include "RenderToolFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
constexpr int streamFrames = 20000;

const Delivery deliveries[] { { "pipe into -", "-" }, { "pipe into /dev/stdin", "/dev/stdin" }, { "FIFO", "" } };

// Streaming writers cannot go back to fill in the data's length: they leave
// 0 or the largest value in the RIFF and data sizes.
bool leaveWavLengthOpen (const std::string& path, std::uint32_t value)
{
    constexpr std::streamoff riffSizeAt = 4, dataSizeAt = 40;
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);

    for (const auto offset : { riffSizeAt, dataSizeAt })
    {
        file.seekp (offset);
        file.write (reinterpret_cast<const char*> (&value), sizeof (value));
    }

    return file.good();
}

class StreamedInput : public RenderTool
{
};
} // namespace

TEST_F (StreamedInput, RendersExactlyAsTheFileWould)
{
    const auto input = testSignal (2, streamFrames);
    ASSERT_TRUE (input.write (path ("in.wav").toStdString()));
    ASSERT_TRUE (input.write (path ("zero-length.wav").toStdString()));
    ASSERT_TRUE (leaveWavLengthOpen (path ("zero-length.wav").toStdString(), 0));
    ASSERT_TRUE (input.write (path ("largest-length.wav").toStdString()));
    ASSERT_TRUE (leaveWavLengthOpen (path ("largest-length.wav").toStdString(), 0xffffffffu));
    ASSERT_TRUE (input.writeAiff (path ("in.aiff").toStdString()));
    ASSERT_TRUE (input.writeFlac (path ("in.flac").toStdString()));
    ASSERT_TRUE (input.writeFlacOfOpenLength (path ("open-length.flac").toStdString()));

    const juce::StringArray settings { "--rate", "2.5", "--phaser-depth", "900", "--chorus-depth", "0.02", "--color", "on" };

    // The file the stream is compared with: the open-length ones hold the
    // same audio as in.wav.
    struct Case { const char* streamed; const char* asAFile; };
    const Case cases[] {
        { "in.wav", "in.wav" },
        { "zero-length.wav", "in.wav" },
        { "largest-length.wav", "in.wav" },
        { "in.aiff", "in.aiff" },
        { "in.flac", "in.flac" },
        { "open-length.flac", "open-length.flac" },
    };

    for (const auto& c : cases)
    {
        auto fromFile = settings;
        fromFile.addArray ({ path (c.asAFile), path ("from-file.wav") });
        const auto reference = run (fromFile);
        ASSERT_EQ (reference.exitCode, 0) << c.asAFile << ": " << reference.err;

        for (const auto& delivery : deliveries)
        {
            SCOPED_TRACE (testing::Message() << c.streamed << " through " << delivery.name);
            juce::File (path ("streamed.wav")).deleteFile();
            const auto outcome = runStreaming (path (c.streamed), delivery, { path ("streamed.wav") }, settings);

            ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
            EXPECT_EQ (outcome.err, "");
            EXPECT_NE (outcome.out.find ("rendered 0.42 s, 2 ch at 48000 Hz"), std::string::npos) << outcome.out;
            EXPECT_TRUE (slurp (juce::File (path ("streamed.wav"))) == slurp (juce::File (path ("from-file.wav"))));
        }
    }
}

TEST_F (StreamedInput, StreamsTheToolCannotUseAreRefusedInOneLine)
{
    ASSERT_TRUE (juce::File (path ("text.wav")).replaceWithText ("this is not audio"));
    ASSERT_TRUE (juce::File (path ("empty.wav")).create());
    ASSERT_TRUE (testSignal (3, 1000).write (path ("three.wav").toStdString()));
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    auto fast = testSignal (2, 1000);
    fast.sampleRate = 3200000.0;
    ASSERT_TRUE (fast.write (path ("fast.wav").toStdString()));

    const auto flac = testSignal (2, 48000);
    ASSERT_TRUE (flac.writeFlac (path ("flipped.flac").toStdString()));
    auto bytes = slurp (juce::File (path ("flipped.flac")));
    bytes[bytes.size() / 2] ^= 0x10;
    ASSERT_TRUE (juce::File (path ("flipped.flac")).replaceWithData (bytes.data(), bytes.size()));

    struct Case { const char* name; const char* file; juce::StringArray options; const char* says; };
    const Case cases[] {
        { "not audio", "text.wav", {}, "standard input: not a WAV, AIFF or FLAC stream" },
        { "nothing at all", "empty.wav", {}, "standard input: not a WAV, AIFF or FLAC stream" },
        { "three channels", "three.wav", {}, "only mono and stereo" },
        { "rate above the plug-in's", "fast.wav", {}, "standard input is at 3200000 Hz; the plug-in runs at 1 to 3072000 Hz" },
        { "FLAC frame damaged", "flipped.flac", {}, "FLAC frames inside it are damaged or missing" },
        { "spectrogram of a stream", "in.wav", { "--spectrogram", path ("out.png") }, "--spectrogram needs an input of known length" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = runStreaming (path (c.file), { "pipe", "-" }, { path ("out.wav") }, c.options);
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
        EXPECT_FALSE (juce::File (path ("out.png")).exists());
    }
}
