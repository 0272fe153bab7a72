/*
 * Passes the bytes of each successful read through the header correction before the caller sees
 * them.
 */
#include "HeaderCorrectedFile.h"

HeaderCorrectedFile::HeaderCorrectedFile (const juce::File& fileToRead, UncompressedHeader header)
    : juce::FileInputStream (fileToRead), correction (std::move (header))
{
}

int HeaderCorrectedFile::read (void* destination, int maxBytes)
{
    // Taken before the read, which moves it past these bytes.
    const auto position = getPosition();
    const auto got = juce::FileInputStream::read (destination, maxBytes);

    if (got > 0)
        correction.giveSampleSizesInWholeBytes (destination, position, (size_t) got);

    return got;
}
