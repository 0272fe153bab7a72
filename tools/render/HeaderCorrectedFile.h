#pragma once

#include "UncompressedHeader.h"

#include <juce_core/juce_core.h>

// A WAV or AIFF file read with the sample sizes of its header given in the
// whole bytes that hold them (see UncompressedHeader), for the framework's
// readers, the mapped one too, to take its frames for what they are.
class HeaderCorrectedFile final : public juce::FileInputStream
{
public:
    HeaderCorrectedFile (const juce::File& fileToRead, UncompressedHeader header);

    int read (void* destination, int maxBytes) override;

private:
    const UncompressedHeader correction;
};
