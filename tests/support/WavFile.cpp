/*
 * Writes float audio as WAV, AIFF or FLAC and reads WAV back into the same structure. The WAV
 * writer streams fields straight to the file, while AIFF and FLAC are built in memory by a
 * most-significant-bit-first writer and saved in one go. FLAC frames are each built separately,
 * because their checksums cover just the frame's own bytes. Reading loads the whole file and walks
 * its chunks until it meets audio data after a format chunk. The writers take the frame count from
 * the first channel, so the other channels must be at least as long.
 */
#include "WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace
{
constexpr std::uint16_t pcmFormat = 1;
constexpr std::uint16_t floatFormat = 3;
constexpr std::uint16_t extensibleFormat = 0xfffe;

constexpr int sixteenBits = 16;
// Scaling by 32767 on both sides keeps the range symmetric: -1.0 becomes -32767, and -32768 is not
// produced.
constexpr float sixteenBitFullScale = 32767.0f;

constexpr std::uint32_t aiffCommonChunkSize = 18;
constexpr std::uint32_t aiffSoundHeaderSize = 8;
constexpr int extendedExponentBias = 16383;
constexpr int extendedMantissaTopBit = 63;

constexpr std::uint8_t flacLastMetadataBlock = 0x80;   // STREAMINFO, type 0, is the only block
constexpr std::uint32_t flacStreamInfoSize = 34;
constexpr std::uint32_t flacFrameSync = 0x3ffe;
constexpr int flacFrameSyncBits = 14;
constexpr std::uint32_t flacBlockSizeInSixteenBits = 0x7;
constexpr std::uint32_t flacSampleRateFromStreamInfo = 0x0;
constexpr std::uint32_t flacSixteenBitSamples = 0x4;
constexpr std::uint8_t flacVerbatimSubframe = 0x02;
constexpr std::uint8_t crc8Polynomial = 0x07;
constexpr std::uint16_t crc16Polynomial = 0x8005;

std::int16_t toSixteenBits (float sample)
{
    // Clamping comes first, since a sample beyond full scale would not fit in 16 bits. Halves
    // round away from zero: 0.5 gives 16383.5, stored as 16384.
    return (std::int16_t) std::lround (std::clamp (sample, -1.0f, 1.0f) * sixteenBitFullScale);
}

// Writes most significant bits first, as FLAC and AIFF store them.
class BitWriter
{
public:
    // Takes the lowest numBits bits of value, at most 64, and ignores those above. Bits continue
    // in a partly filled byte, whose unused low end stays zero: put (5, 3) on an empty writer
    // leaves 0xa0.
    void put (std::uint64_t value, int numBits)
    {
        for (int bit = numBits - 1; bit >= 0; --bit)
        {
            if (numBitsWritten % 8 == 0)
                bytes.push_back (0);
            if (((value >> bit) & 1u) != 0)
                bytes.back() |= (std::uint8_t) (0x80u >> (numBitsWritten % 8));
            ++numBitsWritten;
        }
    }

    void putText (const char* text)
    {
        for (; *text != 0; ++text)
            put ((std::uint8_t) *text, 8);
    }

    // Goes through put() rather than appending to the vector, so it also works when the last byte
    // is only partly filled.
    void putBytes (const std::vector<std::uint8_t>& other)
    {
        for (const auto byte : other)
            put (byte, 8);
    }

    // FLAC's frame numbers use the UTF-8 scheme, extended to 36 bits.
    void putUtf8 (std::uint64_t value)
    {
        constexpr int bitsPerContinuation = 6;
        constexpr std::uint64_t continuationMark = 0x80;
        constexpr std::uint64_t continuationMask = (1u << bitsPerContinuation) - 1;

        if (value < continuationMark)
            return put (value, 8);

        // The first byte gives up one bit to the length mark per continuation byte.
        int continuations = 1;
        // With k continuation bytes there is room for 5k + 6 bits: 11 for one, 16 for two. The
        // loop stops at the shortest form that holds the value.
        while (value >> (bitsPerContinuation * continuations + bitsPerContinuation - continuations) != 0)
            ++continuations;

        // One continuation gives the mark 0xc0, two give 0xe0. The value 300 needs one: 0xc0 | 4 =
        // 0xc4 first, then 0x80 | 44 = 0xac.
        const auto lengthMark = (0xff00u >> (continuations + 1)) & 0xffu;
        put (lengthMark | (value >> (bitsPerContinuation * continuations)), 8);

        for (int i = continuations - 1; i >= 0; --i)
            put (continuationMark | ((value >> (bitsPerContinuation * i)) & continuationMask), 8);
    }

    // The last byte may be incomplete, so take a checksum only when the bits written fill whole
    // bytes.
    std::vector<std::uint8_t> bytes;

private:
    size_t numBitsWritten = 0;
};

// Starts at zero, takes the highest bit first and has no final inversion. A single byte 0x01
// shifts up to 0x80 and then yields the polynomial, 0x07.
std::uint8_t crc8 (const std::vector<std::uint8_t>& bytes)
{
    std::uint8_t crc = 0;
    for (const auto byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80u) != 0 ? (std::uint8_t) ((crc << 1) ^ crc8Polynomial) : (std::uint8_t) (crc << 1);
    }
    return crc;
}

std::uint16_t crc16 (const std::vector<std::uint8_t>& bytes)
{
    std::uint16_t crc = 0;
    for (const auto byte : bytes)
    {
        // The byte enters at the top half, because the register shifts out from its highest bit. A
        // single byte 0x01 yields 0x8005.
        crc ^= (std::uint16_t) (byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) != 0 ? (std::uint16_t) ((crc << 1) ^ crc16Polynomial) : (std::uint16_t) (crc << 1);
    }
    return crc;
}

// The 80-bit extended-precision number AIFF stores its sample rate in.
void putExtended (BitWriter& out, double value)
{
    // The value must be above zero for the logarithm. For 48000 the exponent is 15, stored as
    // 16398.
    const auto exponent = (int) std::floor (std::log2 (value));
    out.put ((std::uint64_t) (extendedExponentBias + exponent), 16);
    // Scales the value so that its leading one lands in bit 63, which this format stores
    // explicitly: 48000 becomes 0xbb80 followed by 48 zero bits.
    out.put ((std::uint64_t) std::ldexp (value, extendedMantissaTopBit - exponent), 64);
}

bool writeBytes (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return out.good();
}

// Copies the value in the machine's byte order, so the WAV fields come out right on a
// little-endian machine.
template <typename T>
void put (std::ofstream& out, T value)
{
    out.write (reinterpret_cast<const char*> (&value), sizeof (T));
}

// Copying avoids an unaligned read, as offsets follow the chunk layout. The caller has to make
// sure that the value lies inside bytes.
template <typename T>
T get (const std::vector<char>& bytes, size_t offset)
{
    T value {};
    std::memcpy (&value, bytes.data() + offset, sizeof (T));
    return value;
}
} // namespace

bool WavFile::write (const std::string& path) const
{
    return writeRepeated (path, 1);
}

bool WavFile::writeRepeated (const std::string& path, int repetitions) const
{
    std::ofstream out (path, std::ios::binary);
    const auto numChannels = (std::uint16_t) channels.size();
    const auto numFrames = (std::uint32_t) (channels.empty() ? 0 : channels[0].size());
    // The sizes precede the audio, so the total is worked out before any sample is written. It has
    // to fit in 32 bits.
    const auto dataBytes = numFrames * (std::uint32_t) repetitions * numChannels * 4u;

    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data header make 36. Ten stereo frames hold 80 bytes, giving 116.
    put<std::uint32_t> (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put<std::uint32_t> (out, 16);
    put<std::uint16_t> (out, floatFormat);
    put<std::uint16_t> (out, numChannels);
    put<std::uint32_t> (out, (std::uint32_t) sampleRate);
    put<std::uint32_t> (out, (std::uint32_t) sampleRate * numChannels * 4u);
    put<std::uint16_t> (out, (std::uint16_t) (numChannels * 4));
    put<std::uint16_t> (out, 32);
    out.write ("data", 4);
    put<std::uint32_t> (out, dataBytes);

    // Repeats from the one copy in memory, frame by frame with the channels interleaved.
    for (int repetition = 0; repetition < repetitions; ++repetition)
        for (std::uint32_t frame = 0; frame < numFrames; ++frame)
            for (const auto& channel : channels)
                put<float> (out, channel[frame]);

    return out.good();
}

bool WavFile::writeAiff (const std::string& path) const
{
    const auto numChannels = (std::uint32_t) channels.size();
    const auto numFrames = (std::uint32_t) (channels.empty() ? 0 : channels[0].size());
    const auto dataBytes = numFrames * numChannels * (std::uint32_t) (sixteenBits / 8);
    BitWriter out;

    out.putText ("FORM");
    // The form type, then each chunk with its 8-byte header: 46 bytes plus the audio. Samples take
    // two bytes, so the sound chunk has an even length and needs no padding.
    out.put (4 + 8 + aiffCommonChunkSize + 8 + aiffSoundHeaderSize + dataBytes, 32);
    out.putText ("AIFFCOMM");
    out.put (aiffCommonChunkSize, 32);
    out.put (numChannels, 16);
    out.put (numFrames, 32);
    out.put (sixteenBits, 16);
    putExtended (out, sampleRate);
    out.putText ("SSND");
    out.put (aiffSoundHeaderSize + dataBytes, 32);
    out.put (0, 32);   // offset
    out.put (0, 32);   // block size

    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
            out.put ((std::uint16_t) toSixteenBits (channel[frame]), sixteenBits);

    return writeBytes (path, out.bytes);
}

bool WavFile::writeFlac (const std::string& path) const
{
    return writeFlacWithLength (path, true);
}

bool WavFile::writeFlacOfOpenLength (const std::string& path) const
{
    return writeFlacWithLength (path, false);
}

// Header and frames are the same for both callers except for the total length field, where 0
// stands for unknown.
bool WavFile::writeFlacWithLength (const std::string& path, bool lengthInHeader) const
{
    const auto numChannels = (std::uint32_t) channels.size();
    const auto numFrames = (std::uint32_t) (channels.empty() ? 0 : channels[0].size());
    BitWriter out;

    out.putText ("fLaC");
    out.put (flacLastMetadataBlock, 8);
    out.put (flacStreamInfoSize, 24);
    // Equal smallest and largest sizes go with the fixed block size flagged in each frame.
    out.put (flacBlockSize, 16);   // smallest block
    out.put (flacBlockSize, 16);   // largest block
    out.put (0, 24);               // smallest frame in bytes: unknown
    out.put (0, 24);               // largest frame in bytes: unknown
    out.put ((std::uint64_t) sampleRate, 20);
    // Stored less one in three bits, so there must be 1 to 8 channels.
    out.put (numChannels - 1, 3);
    out.put (sixteenBits - 1, 5);
    out.put (lengthInHeader ? numFrames : 0, 36);
    out.put (0, 64);               // MD5 signature: not computed
    out.put (0, 64);

    for (std::uint32_t start = 0, frameNumber = 0; start < numFrames; start += flacBlockSize, ++frameNumber)
    {
        // The last frame takes what is left: 10000 frames of audio split into 4096, 4096 and 1808.
        const auto length = std::min<std::uint32_t> (flacBlockSize, numFrames - start);
        BitWriter frame;
        frame.put (flacFrameSync, flacFrameSyncBits);
        frame.put (0, 2);   // reserved bit, fixed block size
        frame.put (flacBlockSizeInSixteenBits, 4);
        frame.put (flacSampleRateFromStreamInfo, 4);
        frame.put (numChannels - 1, 4);   // channels stored independently
        frame.put (flacSixteenBitSamples, 3);
        // Completes 32 bits of header. The fields that follow are whole bytes, so both checksums
        // see complete bytes.
        frame.put (0, 1);
        frame.putUtf8 (frameNumber);
        frame.put (length - 1, 16);
        // Computed before it is appended, so it covers the header up to here. The 16-bit checksum
        // below also covers this byte and the samples.
        frame.put (crc8 (frame.bytes), 8);

        for (const auto& channel : channels)
        {
            frame.put (flacVerbatimSubframe, 8);
            for (std::uint32_t i = start; i < start + length; ++i)
                frame.put ((std::uint16_t) toSixteenBits (channel[i]), sixteenBits);
        }

        frame.put (crc16 (frame.bytes), 16);
        out.putBytes (frame.bytes);
    }

    return writeBytes (path, out.bytes);
}

// Returns true at the first usable data chunk. On false, result may already hold some values from
// the file.
bool WavFile::read (const std::string& path, WavFile& result)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // A file that cannot be opened gives no bytes and fails here too.
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;

    std::uint16_t format = 0, numChannels = 0;
    size_t offset = 12;

    while (offset + 8 <= bytes.size())
    {
        const std::string id (bytes.data() + offset, 4);
        const auto size = get<std::uint32_t> (bytes, offset + 4);
        const auto body = offset + 8;

        // A chunk that claims more than the file holds ends the read, even if its type is of no
        // interest.
        if (body + size > bytes.size())
            return false;

        if (id == "fmt ")
        {
            format = get<std::uint16_t> (bytes, body);
            numChannels = get<std::uint16_t> (bytes, body + 2);
            result.sampleRate = get<std::uint32_t> (bytes, body + 4);
            result.bitsPerSample = get<std::uint16_t> (bytes, body + 14);
            // The extensible layout keeps the real format code in the first two bytes of its
            // sub-format field, 24 bytes in.
            if (format == extensibleFormat && size >= 26)
                format = get<std::uint16_t> (bytes, body + 24);
        }
        else if (id == "data" && numChannels > 0)
        {
            const auto bytesPerSample = (size_t) result.bitsPerSample / 8;
            // Whole frames only: 20 bytes of 24-bit stereo give 3 frames, and the last 2 bytes are
            // dropped.
            const auto numFrames = size / (bytesPerSample * numChannels);
            result.isFloat = format == floatFormat;
            result.channels.assign (numChannels, std::vector<float> (numFrames));

            for (size_t frame = 0; frame < numFrames; ++frame)
            {
                for (size_t channel = 0; channel < numChannels; ++channel)
                {
                    const auto at = body + (frame * numChannels + channel) * bytesPerSample;

                    if (result.isFloat && bytesPerSample == 4)
                        result.channels[channel][frame] = get<float> (bytes, at);
                    else if (format == pcmFormat && bytesPerSample == 3)
                    {
                        // The three bytes fill the top of a 32-bit word, so the shift back down
                        // carries the sign: ff ff ff becomes -1. Dividing by 2^23 then gives -1.0
                        // up to just below 1.0.
                        const auto value = (std::int32_t) ((std::uint32_t) (std::uint8_t) bytes[at] << 8
                                                           | (std::uint32_t) (std::uint8_t) bytes[at + 1] << 16
                                                           | (std::uint32_t) (std::uint8_t) bytes[at + 2] << 24) >> 8;
                        result.channels[channel][frame] = (float) value / 8388608.0f;
                    }
                    else
                        return false;
                }
            }

            return true;
        }

        // Chunks start at even offsets, so a chunk of 5 bytes is followed by one padding byte.
        offset = body + size + (size & 1u);
    }

    return false;
}
