#pragma once

#include <juce_core/juce_core.h>

// Reads the state chunk that AudioProcessor::copyXmlToBinary writes: the
// magic "VC2!", the text length, the XML text and a zero byte.
//
// The chunk comes from project files and presets, so it is checked before
// JUCE's XML parser sees it: that parser reads past the end of its input on
// a truncated UTF-8 sequence or a malformed numeric character reference,
// and expands DTD entities. Text with any of these is refused.
class StateChunkReader
{
public:
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    static bool isSafeToParse (const char* text, int length);

private:
    static bool hasOnlyWellFormedCharacterReferences (const char* text, int length);
};
