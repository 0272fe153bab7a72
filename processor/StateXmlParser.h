#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// A strict reader for the XML that saved states hold: an optional
// declaration, comments, and elements with attributes, nested at most
// maxDepth deep. Anything else (text content, CDATA, a DTD, broken syntax)
// gives no document.
//
// Saved states come from project files, and JUCE's general XML parser reads
// past the end of its input and can loop for ever on some damaged documents;
// this one only ever moves forward through the text it is given.
class StateXmlParser
{
public:
    static constexpr int maxDepth = 32;

    // The text must be well-formed UTF-8.
    static std::unique_ptr<juce::XmlElement> parse (std::string_view text);

    // A Unicode scalar value other than NUL: what a character may be.
    static bool isValidCharacter (juce::juce_wchar codePoint) noexcept;

private:
    explicit StateXmlParser (std::string_view text) noexcept;

    std::unique_ptr<juce::XmlElement> parseDocument();
    std::unique_ptr<juce::XmlElement> parseElement (int depth);
    bool parseAttribute (juce::XmlElement& element);
    bool parseContent (juce::XmlElement& element, int depth);
    bool parseQuotedValue (juce::String& value);
    bool parseReference (juce::String& value);
    bool parseName (std::string_view& name);
    void skipMisc();
    bool skipComment();
    bool skipDeclaration();
    void skipWhitespace() noexcept;

    bool atEnd() const noexcept { return position >= input.size(); }
    char peek (size_t ahead = 0) const noexcept;
    bool startsWith (std::string_view prefix) const noexcept;
    bool consume (std::string_view prefix) noexcept;

    std::string_view input;
    size_t position = 0;
};
