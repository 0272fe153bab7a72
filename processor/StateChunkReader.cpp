#include "StateChunkReader.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int headerSize = 8;
constexpr juce::uint32 chunkMagic = 0x21324356;
constexpr juce::uint32 largestCodePoint = 0x10ffff;
constexpr juce::uint32 firstSurrogate = 0xd800;
constexpr juce::uint32 lastSurrogate = 0xdfff;
constexpr int maxHexDigits = 6;
constexpr int maxDecimalDigits = 7;

bool isValidCodePoint (juce::uint32 codePoint)
{
    return codePoint != 0 && codePoint <= largestCodePoint && (codePoint < firstSurrogate || codePoint > lastSurrogate);
}

// Parses the digits of "&#123;" or "&#x7B;" starting after "&#"; returns
// the index just past the ';', or -1 when the reference is malformed.
int skipNumericReference (const char* text, int length, int index)
{
    const auto hex = index < length && (text[index] == 'x' || text[index] == 'X');
    const auto maxDigits = hex ? maxHexDigits : maxDecimalDigits;
    index += hex ? 1 : 0;

    juce::uint32 codePoint = 0;
    int digits = 0;

    for (; index < length && text[index] != ';'; ++index, ++digits)
    {
        const auto value = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[index])
                               : (text[index] >= '0' && text[index] <= '9' ? text[index] - '0' : -1);

        if (value < 0 || digits >= maxDigits)
            return -1;

        codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint32) value;
    }

    if (index >= length || digits == 0 || ! isValidCodePoint (codePoint))
        return -1;

    return index + 1;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateChunkReader::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength <= 0)
        return nullptr;

    const auto* text = bytes + headerSize;
    const auto available = juce::jmin (sizeInBytes - headerSize, declaredLength);
    const auto length = (int) (std::find (text, text + available, '\0') - text);

    if (! isSafeToParse (text, length))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text, length));
}

bool StateChunkReader::isSafeToParse (const char* text, int length)
{
    static constexpr char doctype[] = "<!DOCTYPE";

    return juce::CharPointer_UTF8::isValidString (text, length)
        && std::search (text, text + length, doctype, doctype + std::strlen (doctype)) == text + length
        && hasOnlyWellFormedCharacterReferences (text, length);
}

bool StateChunkReader::hasOnlyWellFormedCharacterReferences (const char* text, int length)
{
    for (int index = 0; index + 1 < length; ++index)
    {
        if (text[index] == '&' && text[index + 1] == '#')
        {
            const auto next = skipNumericReference (text, length, index + 2);

            if (next < 0)
                return false;

            index = next - 1;
        }
    }

    return length == 0 || text[length - 1] != '&';
}
