#pragma once

#include <juce_core/juce_core.h>

// Reads the state chunk that AudioProcessor::copyXmlToBinary writes: the
// magic "VC2!", the text length, the XML text and a zero byte. The text
// ends at the first zero byte or at the end of the data, whichever comes
// first; it must be well-formed UTF-8 and a document that StateXmlParser
// accepts, or there is no document.
class StateChunkReader
{
public:
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

private:
    static bool isWellFormedUtf8 (const char* text, int length);
};
