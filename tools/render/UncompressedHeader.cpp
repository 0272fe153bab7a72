/*
 * Walks the chunks of a WAV or AIFF stream to the start of its samples, then lets a caller rewrite
 * header bytes it holds in memory. The search records offsets from the start of the stream and the
 * rewriting relies on them, so the bytes must come from that same stream. WAV numbers are
 * little-endian and AIFF numbers big-endian, so the container kind, found first, decides how later
 * fields are read and written.
 */
#include "UncompressedHeader.h"

#include <cstring>

namespace
{
constexpr int magicBytes = 4;
constexpr juce::int64 riffHeaderBytes = 12;
constexpr juce::int64 chunkHeaderBytes = 8;
constexpr juce::int64 ssndFieldBytes = 8;
constexpr unsigned int bitsPerByte = 8;
constexpr unsigned int largestSampleSize = 32;
constexpr int sampleSizeFieldBytes = 2;
constexpr int lengthFieldBytes = 4;

// Where each format chunk keeps its sample size: WAV's "fmt " after the
// format tag, channels, rate, bytes a second and frame size; AIFF's "COMM"
// after the channels and the frame count.
constexpr juce::int64 wavSampleSizeAt = 14;
constexpr juce::int64 aiffSampleSizeAt = 6;

constexpr juce::uint32 lengthLeftOpenFrom = 0x7ffff000;

juce::uint32 fromBytes (const unsigned char* bytes, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
}

// The block must hold four bytes from offset on. For 0x01020304 the low byte 0x04 goes first in a
// WAV and last in an AIFF.
void toBytes (juce::MemoryBlock& block, juce::int64 offset, juce::uint32 value, bool bigEndian)
{
    auto* bytes = static_cast<unsigned char*> (block.getData()) + offset;

    for (int i = 0; i < lengthFieldBytes; ++i)
        bytes[bigEndian ? lengthFieldBytes - 1 - i : i] = (unsigned char) (value >> (bitsPerByte * (unsigned int) i));
}

unsigned int sampleSizeFrom (const unsigned char* bytes, bool bigEndian)
{
    return bigEndian ? juce::ByteOrder::bigEndianShort (bytes) : juce::ByteOrder::littleEndianShort (bytes);
}

// Where the container ends by its own size field, unless a streaming writer
// left that open.
std::optional<juce::int64> containerEnd (juce::InputStream& stream, bool isAiff)
{
    unsigned char sizeField[lengthFieldBytes];

    if (! stream.setPosition (magicBytes) || stream.read (sizeField, lengthFieldBytes) != lengthFieldBytes)
        return std::nullopt;

    const auto size = fromBytes (sizeField, isAiff);
    // The size field counts neither itself nor the magic before it, hence the 8: a size of 36 ends
    // the container at byte 44.
    return UncompressedHeader::leavesLengthOpen (size) ? std::nullopt : std::optional<juce::int64> (chunkHeaderBytes + size);
}

// False is WAV, true is AIFF, and no value is neither.
std::optional<bool> isAiffContainer (juce::InputStream& stream)
{
    char magic[magicBytes] {};

    if (! stream.setPosition (0) || stream.read (magic, magicBytes) != magicBytes)
        return std::nullopt;

    if (std::memcmp (magic, "RIFF", magicBytes) == 0)
        return false;

    if (std::memcmp (magic, "FORM", magicBytes) == 0)
        return true;

    return std::nullopt;
}

bool isFormatChunk (const unsigned char* header, bool isAiff)
{
    return std::memcmp (header, isAiff ? "COMM" : "fmt ", magicBytes) == 0;
}

// True for 12 or 20 bits, false for 16. Sizes of 0 or above 32 stay as they are, and
// readsSampleSize turns them down.
bool wholeBytesAreNeeded (unsigned int bits)
{
    return bits > 0 && bits < largestSampleSize && bits % bitsPerByte != 0;
}
} // namespace

std::optional<UncompressedHeader> UncompressedHeader::find (juce::InputStream& stream, std::optional<juce::uint64> searchLimit)
{
    const auto aiff = isAiffContainer (stream);

    if (! aiff)
        return std::nullopt;

    UncompressedHeader found;
    found.isAiff = *aiff;
    const auto end = containerEnd (stream, found.isAiff);

    if (! stream.setPosition (riffHeaderBytes))
        return std::nullopt;

    for (;;)
    {
        unsigned char header[chunkHeaderBytes];

        if ((end && stream.getPosition() >= *end)
            || stream.read (header, (int) chunkHeaderBytes) != (int) chunkHeaderBytes)
            return std::nullopt;

        const auto size = fromBytes (header + magicBytes, found.isAiff);
        const auto body = stream.getPosition();

        if (! found.isAiff && std::memcmp (header, "data", magicBytes) == 0)
        {
            found.dataStart = body;
            found.declaredBytes = size;
            found.dataSizeField = body - magicBytes;
            return found;
        }

        if (found.isAiff && std::memcmp (header, "SSND", magicBytes) == 0)
        {
            unsigned char fields[ssndFieldBytes];

            if (stream.read (fields, (int) ssndFieldBytes) != (int) ssndFieldBytes)
                return std::nullopt;

            // The SSND body begins with two 4-byte fields, the first being the offset to the
            // samples. Size 4008 with offset 0 leaves 4000 bytes of audio. A size too small for
            // its own offset gives 0, which counts as open; an open 0x7fffffff gives 0x7ffffff7,
            // which still does.
            const auto offset = fromBytes (fields, true);
            const auto upToData = (juce::uint32) ssndFieldBytes + offset;

            if (! stream.setPosition (stream.getPosition() + offset))
                return std::nullopt;

            found.dataStart = stream.getPosition();
            found.declaredBytes = size >= upToData ? size - upToData : 0;
            found.dataSizeField = body - magicBytes;
            found.dataSizeUpToData = upToData;
            return found;
        }

        // An empty WAV chunk before the data ends the search; an empty AIFF chunk is stepped over,
        // which still moves on by its 8-byte header.
        if (! found.isAiff && size == 0)
            return std::nullopt;

        const auto sampleSizeAt = found.isAiff ? aiffSampleSizeAt : wavSampleSizeAt;
        unsigned char sampleSize[sampleSizeFieldBytes];

        // A format chunk too short to hold the field is not recorded. Reading here may leave the
        // stream inside the chunk; the next step is counted from body, not from there.
        if (isFormatChunk (header, found.isAiff) && size >= sampleSizeAt + sampleSizeFieldBytes
            && stream.setPosition (body + sampleSizeAt) && stream.read (sampleSize, sampleSizeFieldBytes) == sampleSizeFieldBytes)
            found.sampleSizes.push_back ({ body + sampleSizeAt, sampleSizeFrom (sampleSize, found.isAiff) });

        // Chunks are padded to an even length: a 27-byte body at 20 puts the next chunk at 48.
        if ((searchLimit && (juce::uint64) body + size > *searchLimit) || ! stream.setPosition (body + size + (size & 1)))
            return std::nullopt;
    }
}

bool UncompressedHeader::leavesLengthOpen (juce::uint32 length)
{
    return length == 0 || length >= lengthLeftOpenFrom;
}

bool UncompressedHeader::readsSampleSize (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

juce::String UncompressedHeader::describeUnreadableSampleSize (unsigned int bits)
{
    return juce::String (bits) + "-bit samples are not supported (1 to " + juce::String (largestSampleSize) + " bits are)";
}

void UncompressedHeader::endAtData (juce::MemoryBlock& bytesFromStart) const
{
    // The inverse of containerEnd: samples at byte 44 give a size of 36.
    toBytes (bytesFromStart, magicBytes, (juce::uint32) (dataStart - chunkHeaderBytes), isAiff);
    toBytes (bytesFromStart, dataSizeField, dataSizeUpToData, isAiff);
}

bool UncompressedHeader::hasPartByteSamples() const
{
    for (const auto& field : sampleSizes)
        if (wholeBytesAreNeeded (field.bits))
            return true;

    return false;
}

// Edits one window of the stream, whose first byte lies at position. It works from the recorded
// sizes, not from the window's bytes, so a second call gives the same result.
void UncompressedHeader::giveSampleSizesInWholeBytes (void* bytes, juce::int64 position, size_t numBytes) const
{
    // Every format chunk comes before the data, which is most of what is
    // read.
    if (position >= dataStart)
        return;

    auto* window = static_cast<unsigned char*> (bytes);

    for (const auto& field : sampleSizes)
    {
        if (! wholeBytesAreNeeded (field.bits))
            continue;

        // For 20 bits, (20 + 7) / 8 * 8 = 24, as the integer division drops the remainder.
        const auto wholeBytes = (field.bits + bitsPerByte - 1) / bitsPerByte * bitsPerByte;

        for (int i = 0; i < sampleSizeFieldBytes; ++i)
        {
            // The field may straddle two windows, so its bytes are placed one by one: a field at
            // 34 in a window from 35 has only its second byte written, at index 0.
            const auto at = field.offset + i - position;
            const auto shift = bitsPerByte * (unsigned int) (isAiff ? sampleSizeFieldBytes - 1 - i : i);

            if (at >= 0 && at < (juce::int64) numBytes)
                window[at] = (unsigned char) (wholeBytes >> shift);
        }
    }
}
