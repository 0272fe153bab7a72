#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The header of a WAV or AIFF file or stream, from its start to its audio
// data ("data" in WAV, "SSND" in AIFF): where the data begins, how many
// bytes the header gives it, the size fields a reader follows, and the
// sample size of each format chunk ("fmt ", "COMM") on the way.
//
// Both formats keep a sample of 1 to 32 bits in the fewest whole bytes that
// hold it, left-justified over zeros, so that it reads exactly as a sample
// of those bytes' full size; the framework's readers copy samples of 8, 16,
// 24 and 32 bits only, and take a frame of others for a wrong number of
// bytes, read as silence or garbage. The header can be handed to them with
// those whole bytes' sizes in place of the declared ones.
struct UncompressedHeader
{
    struct SampleSizeField
    {
        juce::int64 offset = 0;
        unsigned int bits = 0;
    };

    bool isAiff = false;
    juce::int64 dataStart = 0;
    juce::uint32 declaredBytes = 0;
    juce::int64 dataSizeField = 0;
    juce::uint32 dataSizeUpToData = 0;
    std::vector<SampleSizeField> sampleSizes;

    // Walks the chunks from the start of the stream, which must begin with
    // "RIFF" or "FORM". It gives up where the framework's readers give up:
    // at the end of the container, and (WAV) at an empty chunk, which ends
    // their walk; and at a chunk that reaches past searchLimit bytes, when
    // one is given.
    static std::optional<UncompressedHeader> find (juce::InputStream& stream, std::optional<juce::uint64> searchLimit);

    // Writers that cannot go back to fill in a length put 0 there, or a
    // value close to the largest the field holds: such a length says
    // nothing.
    static bool leavesLengthOpen (juce::uint32 length);

    // The sample sizes the framework's readers copy.
    static bool readsSampleSize (unsigned int bits);
    static juce::String describeUnreadableSampleSize (unsigned int bits);

    // Makes the container and the data chunk end where the data begins, in
    // the header's bytes from its start, so that a reader stops there.
    void endAtData (juce::MemoryBlock& bytesFromStart) const;

    // Whether a declared sample size is one the readers must be given in
    // whole bytes.
    bool hasPartByteSamples() const;

    // Writes each sample size as the whole bytes that hold it into bytes,
    // numBytes of the header from position on.
    void giveSampleSizesInWholeBytes (void* bytes, juce::int64 position, size_t numBytes) const;
};
