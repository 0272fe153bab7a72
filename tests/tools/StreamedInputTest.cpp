/*
 * Feeds the render tool audio through pipes and a FIFO and holds the outcome against what it makes
 * of the same audio given as a file. Inputs come from the test signal's own writers, or are
 * patched or assembled byte by byte with the helpers here. The first two tests run each input both
 * ways and compare exit codes and whole output files; the third streams input that must be refused
 * and gives some of it as a file too. The hand-made inputs rely on fixed offsets into the plain
 * writers' headers, so a change of header layout there would break them here.
 */
#include "RenderToolFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace
{
// 20000 frames at 48000 Hz last 0.4167 s, which the first test looks for as "0.42 s" in the tool's
// message; another count needs that text changed too.
constexpr int streamFrames = 20000;

const Delivery deliveries[] { { "pipe into -", "-" }, { "pipe into /dev/stdin", "/dev/stdin" }, { "FIFO", "" } };

// Streaming writers cannot go back to fill in the data's length: they leave
// 0 or the largest value in the RIFF and data sizes.
bool leaveWavLengthOpen (const std::string& path, std::uint32_t value)
{
    // These offsets hold for a 44-byte header: 12 bytes of RIFF and WAVE, a 24-byte format chunk,
    // then "data" at 36 and its size at 40. A chunk in between would move the second one.
    constexpr std::streamoff riffSizeAt = 4, dataSizeAt = 40;
    // Opening for both reading and writing keeps the contents; for writing alone it would empty
    // the file. The file has to exist already.
    std::fstream file (path, std::ios::binary | std::ios::in | std::ios::out);

    for (const auto offset : { riffSizeAt, dataSizeAt })
    {
        file.seekp (offset);
        // Written in the machine's own byte order, which makes no difference for 0 and 0xffffffff,
        // the two values used.
        file.write (reinterpret_cast<const char*> (&value), sizeof (value));
    }

    return file.good();
}

class StreamedInput : public RenderTool
{
};

// A WAV file put together chunk by chunk, from the format and the audio of a
// plain one, for containers that writers make but the plain writer does not.
class WavChunks
{
public:
    // Needs the 44-byte header too: the 16 bytes of format at 20 to 35, and everything from 44 on
    // taken as audio.
    explicit WavChunks (const std::string& plainWav)
        : format (plainWav.substr (formatAt, formatBytes)), audio (plainWav.substr (dataAt))
    {
    }

    // The id has to be four characters long. A declared size replaces only the number in the size
    // field; the body is still written whole, which is how a chunk can claim a size it does not
    // have.
    static std::string chunk (const std::string& id, const std::string& body, std::optional<std::uint32_t> declared = {})
    {
        auto bytes = id + littleEndian (declared.value_or ((std::uint32_t) body.size())) + body;
        // Chunks start at even offsets. The pad byte follows the real length of the body and is
        // not counted in the size: "abc" gives a size of 3 but takes 12 bytes in all.
        if (body.size() % 2 != 0)
            bytes += '\0';
        return bytes;
    }

    std::string formatChunk() const { return chunk ("fmt ", format); }
    std::string dataChunk() const { return chunk ("data", audio); }

    // RIFF with the size of what follows, unless one is given.
    static std::string riff (const std::string& chunks, std::optional<std::uint32_t> declared = {})
    {
        // The 4 is for "WAVE", which the RIFF size counts, while "RIFF" and the size field itself
        // are left out.
        return "RIFF" + littleEndian (declared.value_or ((std::uint32_t) (chunks.size() + 4))) + "WAVE" + chunks;
    }

    // RF64, as recorders write files past 4 GB: the sizes are in a ds64 chunk.
    std::string rf64() const
    {
        // 0xffffffff in a 32-bit size field tells the reader to take the size from ds64.
        const auto chunks = formatChunk() + chunk ("data", audio, 0xffffffffu);
        // The RIFF size counts "WAVE" (4) and the ds64 chunk itself (36: 8 of id and size, 28 of
        // body) besides the other chunks. The body is three 64-bit numbers, the RIFF size, data
        // size and sample count, and a 32-bit table length; the last two are left at 0.
        const auto ds64 = littleEndian64 (chunks.size() + 4 + 36) + littleEndian64 (audio.size()) + littleEndian64 (0)
                        + littleEndian (0);
        return "RF64" + littleEndian (0xffffffffu) + "WAVE" + chunk ("ds64", ds64) + chunks;
    }

    static std::string littleEndian (std::uint32_t value)
    {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += (char) ((value >> (8 * i)) & 0xff);
        return bytes;
    }

    static std::string littleEndian64 (std::uint64_t value)
    {
        return littleEndian ((std::uint32_t) value) + littleEndian ((std::uint32_t) (value >> 32));
    }

    std::string format, audio;

private:
    static constexpr size_t formatAt = 20, formatBytes = 16, dataAt = 44;
};

// Samples of any size from 1 to 32 bits, as AIFF and WAV keep them: in the
// fewest whole bytes that hold them, left-justified, the bits below them
// zero. Made from the frames of a 16-bit AIFF, with bits from a counter below
// those 16, so that sizes past 16 bits hold more than 16 do.
class PartByteSamples
{
public:
    // Needs a 54-byte AIFF header, with the channel count at 20 and the samples from 54. The bytes
    // go through unsigned char because a plain char may be signed, and one of 0x80 or more would
    // then fill the upper bits with ones.
    explicit PartByteSamples (const std::string& sixteenBitAiff)
        : header (sixteenBitAiff.substr (0, dataAt)),
          numChannels ((unsigned char) sixteenBitAiff[channelsAt] << 8 | (unsigned char) sixteenBitAiff[channelsAt + 1])
    {
        for (size_t i = dataAt; i + 1 < sixteenBitAiff.size(); i += 2)
            samples.push_back ((std::int16_t) ((unsigned char) sixteenBitAiff[i] << 8 | (unsigned char) sixteenBitAiff[i + 1]));
    }

    // Samples of `bits` bits in an AIFF file whose header says `declaredBits`.
    std::string aiff (int bits, int declaredBits) const
    {
        const auto data = encode (bits, true);
        auto bytes = header + data;
        // The form size leaves out its own 8 bytes of id and size, and the sound size counts the 8
        // bytes of offset and block size before the samples. 4000 mono frames of 12 bits make 8000
        // bytes of data, a form size of 8046 and a sound size of 8008.
        putBigEndian (bytes, formSizeAt, (std::uint32_t) (bytes.size() - 8), 4);
        putBigEndian (bytes, sampleSizeAt, (std::uint32_t) declaredBits, 2);
        putBigEndian (bytes, soundSizeAt, (std::uint32_t) (soundFieldBytes + data.size()), 4);
        return bytes;
    }

    // The same in a WAV file of integer samples.
    std::string wav (int bits, int declaredBits) const
    {
        // A frame is counted in whole bytes, not in bits: 12-bit stereo takes 2 * 2 = 4 bytes, or
        // 192000 bytes a second.
        const auto frameBytes = numChannels * (std::uint32_t) containerBytes (bits);
        const auto format = littleEndian16 (pcmFormat) + littleEndian16 (numChannels) + WavChunks::littleEndian (rate)
                          + WavChunks::littleEndian (rate * frameBytes) + littleEndian16 (frameBytes) + littleEndian16 ((std::uint32_t) declaredBits);
        return WavChunks::riff (WavChunks::chunk ("fmt ", format) + WavChunks::chunk ("data", encode (bits, false)));
    }

private:
    static constexpr size_t channelsAt = 20, formSizeAt = 4, sampleSizeAt = 26, soundSizeAt = 42, dataAt = 54;
    static constexpr std::uint32_t soundFieldBytes = 8, pcmFormat = 1, rate = 48000;

    // Rounds up: 4 bits take 1 byte, 12 take 2, 20 take 3 and 31 take 4.
    static int containerBytes (int bits) { return (bits + 7) / 8; }

    // AIFF samples are signed and big-endian; WAV ones little-endian, and
    // unsigned in a single byte.
    std::string encode (int bits, bool isAiff) const
    {
        const auto bytes = containerBytes (bits);
        // From 0 to 7 bits, so the mask built from it below never shifts too far; at 0 it clears
        // nothing.
        const auto belowTheSample = (std::uint32_t) (bytes * 8 - bits);
        std::string data;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            // The 16-bit sample fills the top half and the counter the bottom. For 20 bits, sample
            // 1 with the value 0x1234 gives 0x12349e37, cut to three bytes as 0x12349e and masked
            // to 0x123490. Bits must stay within 1 to 32, or the shift by 32 - bytes * 8 goes out
            // of range.
            const auto full = (std::uint32_t) samples[i] << 16 | (std::uint32_t) ((i * 0x9e37) & 0xffff);
            auto value = (full >> (32 - bytes * 8)) & ~((1u << belowTheSample) - 1);

            // Flipping the top bit moves signed to unsigned by adding 128: silence, 0x00, becomes
            // 0x80, and the zero bits below the sample stay zero.
            if (! isAiff && bytes == 1)
                value ^= 0x80;

            // 0x123490 is stored as 12 34 90 in AIFF and as 90 34 12 in WAV.
            for (int b = 0; b < bytes; ++b)
                data += (char) (value >> (8 * (isAiff ? bytes - 1 - b : b)));
        }

        return data;
    }

    // Overwrites bytes in place, so the field must already lie within the string. A size of 2 puts
    // 12 down as 00 0c.
    static void putBigEndian (std::string& bytes, size_t offset, std::uint32_t value, int size)
    {
        for (int b = 0; b < size; ++b)
            bytes[offset + (size_t) b] = (char) (value >> (8 * (size - 1 - b)));
    }

    // Keeps the low 16 bits, so the value must be below 65536.
    static std::string littleEndian16 (std::uint32_t value)
    {
        return WavChunks::littleEndian (value).substr (0, 2);
    }

    std::string header;
    std::uint32_t numChannels;
    std::vector<std::int16_t> samples;
};

bool writeBytes (const juce::String& file, const std::string& bytes)
{
    return juce::File (file).replaceWithData (bytes.data(), bytes.size());
}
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
        // Both runs get the same settings, so a difference in output can only come from how the
        // input arrived.
        auto fromFile = settings;
        fromFile.addArray ({ path (c.asAFile), path ("from-file.wav") });
        const auto reference = run (fromFile);
        ASSERT_EQ (reference.exitCode, 0) << c.asAFile << ": " << reference.err;

        for (const auto& delivery : deliveries)
        {
            SCOPED_TRACE (testing::Message() << c.streamed << " through " << delivery.name);
            // The output of the delivery before would otherwise pass for this one's if the tool
            // wrote nothing.
            juce::File (path ("streamed.wav")).deleteFile();
            const auto outcome = runStreaming (path (c.streamed), delivery, { path ("streamed.wav") }, settings);

            ASSERT_EQ (outcome.exitCode, 0) << outcome.err;
            EXPECT_EQ (outcome.err, "");
            EXPECT_NE (outcome.out.find ("rendered 0.42 s, 2 ch at 48000 Hz"), std::string::npos) << outcome.out;
            // Compared inside EXPECT_TRUE, as EXPECT_EQ would print the contents of both files on
            // a mismatch.
            EXPECT_TRUE (slurp (juce::File (path ("streamed.wav"))) == slurp (juce::File (path ("from-file.wav"))));
        }
    }
}

// The same bytes given as a file and as a stream are read alike, or the
// stream is refused: never read as something else. Samples of a size that
// is not whole bytes read as those of the whole bytes that hold them.
TEST_F (StreamedInput, OddContainersAreReadAsTheirFilesAreOrRefused)
{
    ASSERT_TRUE (testSignal (2, 4000).write (path ("plain.wav").toStdString()));
    const WavChunks wav (slurp (juce::File (path ("plain.wav"))));
    const auto text = WavChunks::chunk ("LIST", "INFOICMT" + WavChunks::littleEndian (5) + "odd!");
    ASSERT_TRUE (testSignal (1, 4000).writeAiff (path ("mono.aiff").toStdString()));
    ASSERT_TRUE (testSignal (2, 4000).writeAiff (path ("stereo.aiff").toStdString()));
    const PartByteSamples mono (slurp (juce::File (path ("mono.aiff")))), stereo (slurp (juce::File (path ("stereo.aiff"))));

    // bothRefused wants a failure from the file and the stream alike; streamRefused wants the file
    // rendered and only the stream turned down.
    enum class Expected { readAlike, bothRefused, streamRefused };
    // readAlike: as a file and as a stream, and as wholeBytes, when given, is
    // read as a file.
    struct Case { const char* name; std::string bytes; Expected expected; std::string wholeBytes = {}; };
    // The RIFF size of 4 + 24 covers "WAVE" and the format chunk (8 + 16) and so stops just short
    // of the data chunk. The wholeBytes twins hold the same sample bytes and only declare the full
    // size, such as 16 for 12.
    const Case cases[] {
        { "empty chunk before the data", WavChunks::riff (wav.formatChunk() + WavChunks::chunk ("junk", "") + wav.dataChunk()),
          Expected::bothRefused },
        { "empty chunk before the format", WavChunks::riff (WavChunks::chunk ("junk", "") + wav.formatChunk() + wav.dataChunk()),
          Expected::bothRefused },
        { "odd-sized chunk and its pad byte", WavChunks::riff (wav.formatChunk() + WavChunks::chunk ("note", "abc") + wav.dataChunk()),
          Expected::readAlike },
        { "chunks after the data", WavChunks::riff (wav.formatChunk() + wav.dataChunk() + text), Expected::readAlike },
        { "RIFF size ending before the data", WavChunks::riff (wav.formatChunk() + wav.dataChunk(), 4 + 24),
          Expected::bothRefused },
        { "format after the data", WavChunks::riff (wav.dataChunk() + wav.formatChunk()), Expected::bothRefused },
        { "RF64", wav.rf64(), Expected::streamRefused },
        { "AIFF of 12-bit mono samples", mono.aiff (12, 12), Expected::readAlike, mono.aiff (12, 16) },
        { "AIFF of 12-bit stereo samples", stereo.aiff (12, 12), Expected::readAlike, stereo.aiff (12, 16) },
        { "AIFF of 20-bit mono samples", mono.aiff (20, 20), Expected::readAlike, mono.aiff (20, 24) },
        { "AIFF of 20-bit stereo samples", stereo.aiff (20, 20), Expected::readAlike, stereo.aiff (20, 24) },
        { "AIFF of 4-bit stereo samples", stereo.aiff (4, 4), Expected::readAlike, stereo.aiff (4, 8) },
        { "AIFF of 31-bit mono samples", mono.aiff (31, 31), Expected::readAlike, mono.aiff (31, 32) },
        { "WAV of 12-bit stereo samples", stereo.wav (12, 12), Expected::readAlike, stereo.wav (12, 16) },
        { "WAV of 20-bit mono samples", mono.wav (20, 20), Expected::readAlike, mono.wav (20, 24) },
        { "WAV of 4-bit mono samples", mono.wav (4, 4), Expected::readAlike, mono.wav (4, 8) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // rfind from position 0 can match only at the start, so this asks whether the bytes begin
        // with "FORM", as AIFF does; RIFF and RF64 get the WAV name.
        const auto odd = path (c.bytes.rfind ("FORM", 0) == 0 ? "odd.aiff" : "odd.wav");
        ASSERT_TRUE (writeBytes (odd, c.bytes));
        juce::File (path ("from-file.wav")).deleteFile();
        juce::File (path ("streamed.wav")).deleteFile();
        const auto fromFile = run ({ odd, path ("from-file.wav") });
        const auto streamed = runStreaming (odd, { "pipe", "-" }, { path ("streamed.wav") });

        if (c.expected == Expected::readAlike)
        {
            ASSERT_EQ (fromFile.exitCode, 0) << fromFile.err;
            ASSERT_EQ (streamed.exitCode, 0) << streamed.err;
            EXPECT_EQ (streamed.err, "");
            EXPECT_TRUE (slurp (juce::File (path ("streamed.wav"))) == slurp (juce::File (path ("from-file.wav"))));

            // The file's output already equals the stream's here, so matching the twin to it ties
            // all three together.
            if (! c.wholeBytes.empty())
            {
                const auto twin = odd.replace ("odd", "whole-bytes");
                ASSERT_TRUE (writeBytes (twin, c.wholeBytes));
                ASSERT_EQ (run ({ twin, path ("from-whole-bytes.wav") }).exitCode, 0);
                EXPECT_TRUE (slurp (juce::File (path ("from-whole-bytes.wav"))) == slurp (juce::File (path ("from-file.wav"))));
            }

            continue;
        }

        // One check for both kinds of refusal: the file must succeed for streamRefused and fail
        // for bothRefused.
        EXPECT_EQ (fromFile.exitCode == 0, c.expected == Expected::streamRefused) << fromFile.err;
        EXPECT_NE (streamed.exitCode, 0);
        EXPECT_EQ (countLines (streamed.err), 1u) << streamed.err;
        expectNothingWrittenFor (path ("streamed.wav"));
    }
}

TEST_F (StreamedInput, StreamsTheToolCannotUseAreRefusedInOneLine)
{
    ASSERT_TRUE (juce::File (path ("text.wav")).replaceWithText ("this is not audio"));
    ASSERT_TRUE (juce::File (path ("empty.wav")).create());
    ASSERT_TRUE (testSignal (3, 1000).write (path ("three.wav").toStdString()));
    ASSERT_TRUE (testSignal (2, 1000).write (path ("in.wav").toStdString()));
    auto fast = testSignal (2, 1000);
    // Only the rate is changed, not the samples, to put it above the 3072000 Hz limit in the
    // expected message.
    fast.sampleRate = 3200000.0;
    ASSERT_TRUE (fast.write (path ("fast.wav").toStdString()));

    const auto flac = testSignal (2, 48000);
    ASSERT_TRUE (flac.writeFlac (path ("flipped.flac").toStdString()));
    auto bytes = slurp (juce::File (path ("flipped.flac")));
    // Flips a single bit halfway through the file. Each FLAC frame ends in a CRC, so one wrong bit
    // is enough to give it away.
    bytes[bytes.size() / 2] ^= 0x10;
    ASSERT_TRUE (juce::File (path ("flipped.flac")).replaceWithData (bytes.data(), bytes.size()));

    // Headers that do not describe their frames. STREAMINFO: the largest
    // block at bytes 10 and 11, the channel count less one in bits 3 to 1 of
    // byte 20.
    ASSERT_TRUE (flac.writeFlac (path ("in.flac").toStdString()));
    auto smallBlocks = slurp (juce::File (path ("in.flac")));
    // The field is big-endian, so 0 and 16 declare blocks of at most 16 samples.
    smallBlocks[10] = 0;
    smallBlocks[11] = 16;
    ASSERT_TRUE (writeBytes (path ("small-blocks.flac"), smallBlocks));
    auto monoHeader = slurp (juce::File (path ("in.flac")));
    // Stereo is stored as 1 and clearing the three bits makes it 0, which means mono. The other
    // bits of the byte belong to the sample rate and the sample size and must stay.
    monoHeader[20] = (char) (monoHeader[20] & ~0x0e);
    ASSERT_TRUE (writeBytes (path ("mono-header.flac"), monoHeader));

    // A sample size past the 32 bits AIFF has.
    ASSERT_TRUE (testSignal (1, 100).writeAiff (path ("forty-bit.aiff").toStdString()));
    auto fortyBit = slurp (juce::File (path ("forty-bit.aiff")));
    // The low byte of the two-byte size at 26; the high byte is already 0 in a 16-bit file, so the
    // field reads 40.
    constexpr size_t aiffSampleSizeAt = 27;
    fortyBit[aiffSampleSizeAt] = 40;
    ASSERT_TRUE (writeBytes (path ("forty-bit.aiff"), fortyBit));

    // The text in says need only occur somewhere in the message. alsoAsAFile repeats the case with
    // the file named directly and expects the same text; that run passes no options, so a case
    // with options would not be repeated in full.
    struct Case { const char* name; const char* file; juce::StringArray options; const char* says; bool alsoAsAFile; };
    const Case cases[] {
        { "not audio", "text.wav", {}, "standard input: not a WAV, AIFF or FLAC stream", false },
        { "nothing at all", "empty.wav", {}, "standard input: not a WAV, AIFF or FLAC stream", false },
        { "three channels", "three.wav", {}, "only mono and stereo", false },
        { "rate above the plug-in's", "fast.wav", {}, "standard input is at 3200000 Hz; the plug-in runs at 1 to 3072000 Hz", false },
        { "FLAC frame damaged", "flipped.flac", {}, "FLAC frames inside it are damaged or missing", false },
        { "FLAC frames larger than the header's largest", "small-blocks.flac", {}, "FLAC frames inside it are damaged or missing", true },
        { "FLAC frames of more channels than the header's", "mono-header.flac", {}, "FLAC frames inside it are damaged or missing", true },
        { "AIFF of 40 bits a sample", "forty-bit.aiff", {}, "40-bit samples are not supported", true },
        { "spectrogram of a stream", "in.wav", { "--spectrogram", path ("out.png") }, "--spectrogram needs an input of known length", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share out.wav, and none may leave it behind, so nothing is deleted between
        // them.
        const auto outcome = runStreaming (path (c.file), { "pipe", "-" }, { path ("out.wav") }, c.options);
        EXPECT_NE (outcome.exitCode, 0);
        EXPECT_NE (outcome.err.find (c.says), std::string::npos) << outcome.err;
        EXPECT_EQ (countLines (outcome.err), 1u) << outcome.err;
        expectNothingWrittenFor (path ("out.wav"));
        EXPECT_FALSE (juce::File (path ("out.png")).exists());

        if (c.alsoAsAFile)
        {
            const auto asAFile = run ({ path (c.file), path ("out.wav") });
            EXPECT_NE (asAFile.exitCode, 0);
            EXPECT_NE (asAFile.err.find (c.says), std::string::npos) << asAFile.err;
            expectNothingWrittenFor (path ("out.wav"));
        }
    }
}
