/*
 * Turns a state chunk into an XML tree in stages, giving a null pointer at the first one that
 * fails. The size and magic tests come before the header is used, and the length is cut to what
 * the block really holds. The UTF-8 check must precede the parser, which takes bytes from 0x80 up
 * as name characters without decoding them.
 */
#include "StateChunkReader.h"

#include "StateXmlParser.h"

#include <algorithm>

namespace
{
constexpr int headerSize = 8;
constexpr juce::uint32 chunkMagic = 0x21324356;
bool isContinuationByte (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateChunkReader::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return nullptr;

    // A stored length above 0x7fffffff turns negative in this cast, so the next test rejects it
    // along with zero.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return nullptr;

    const auto* text = bytes + headerSize;
    const auto available = juce::jmin (sizeInBytes - headerSize, declaredLength);
    const auto length = (int) (std::find (text, text + available, '\0') - text);

    if (! isWellFormedUtf8 (text, length))
        return nullptr;

    return StateXmlParser::parse ({ text, (size_t) length });
}

// Strict UTF-8: every sequence complete, shortest form, no surrogates,
// nothing above U+10FFFF. (JUCE's own check lets broken sequences through.)
bool StateChunkReader::isWellFormedUtf8 (const char* text, int length)
{
    for (int index = 0; index < length;)
    {
        const auto lead = (unsigned char) text[index];

        if (lead < 0x80)
        {
            ++index;
            continue;
        }

        const auto extraBytes = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;

        if (extraBytes == 0 || index + extraBytes >= length)
            return false;

        // The mask keeps the lead's payload bits: 0x1f, 0x0f or 0x07 for one, two or three extra
        // bytes. E2 82 AC builds up as 0x2, 0x82, 0x20ac.
        juce::uint32 codePoint = lead & (0x3fu >> extraBytes);

        for (int k = 1; k <= extraBytes; ++k)
        {
            const auto byte = (unsigned char) text[index + k];

            if (! isContinuationByte (byte))
                return false;

            codePoint = (codePoint << 6) | (byte & 0x3fu);
        }

        // Indexed by extraBytes: E0 80 80 decodes to 0, below 0x800, so it is refused as overlong.
        const juce::uint32 shortestForm[] { 0, 0x80, 0x800, 0x10000 };

        if (codePoint < shortestForm[extraBytes] || ! StateXmlParser::isValidCharacter ((juce::juce_wchar) codePoint))
            return false;

        index += extraBytes + 1;
    }

    return true;
}
