/*
 * Parses a small subset of XML by recursive descent, building a tree of juce::XmlElement from
 * elements and attributes. All steps share one cursor, position, which moves forward only and is
 * not put back on failure, so a false or null result has to end the whole parse. An element reads
 * its attributes, then its content, which calls back into the element parser for each child.
 * Character data, CDATA sections and document type declarations have no branch here and make the
 * document fail.
 */
#include "StateXmlParser.h"

namespace
{
constexpr juce::juce_wchar largestCodePoint = 0x10ffff;
constexpr juce::juce_wchar firstSurrogate = 0xd800;
constexpr juce::juce_wchar lastSurrogate = 0xdfff;
// Seven digits reach at most 0xfffffff in hex or 9999999 in decimal, so the sum in parseReference
// cannot overflow before its range check. Leading zeros count towards the limit.
constexpr int maxReferenceDigits = 7;

bool isWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart (char c) noexcept
{
    // Every byte of a multi-byte UTF-8 character is 0x80 or more, so such a character is taken
    // whole into a name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

juce::String toString (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

StateXmlParser::StateXmlParser (std::string_view text) noexcept
    : input (text)
{
}

std::unique_ptr<juce::XmlElement> StateXmlParser::parse (std::string_view text)
{
    // The parser only borrows the text during this call; the tree holds its own copies of names
    // and values.
    return StateXmlParser (text).parseDocument();
}

bool StateXmlParser::isValidCharacter (juce::juce_wchar codePoint) noexcept
{
    return codePoint != 0 && codePoint <= largestCodePoint && (codePoint < firstSurrogate || codePoint > lastSurrogate);
}

char StateXmlParser::peek (size_t ahead) const noexcept
{
    // Past the end this gives a zero byte, which matches no quote or markup character.
    return position + ahead < input.size() ? input[position + ahead] : '\0';
}

bool StateXmlParser::startsWith (std::string_view prefix) const noexcept
{
    // Near the end substr returns fewer characters and the comparison fails. It would throw if
    // position were beyond input.size(), so code that moves the cursor must keep it at or below
    // that.
    return input.substr (position, prefix.size()) == prefix;
}

bool StateXmlParser::consume (std::string_view prefix) noexcept
{
    if (! startsWith (prefix))
        return false;

    position += prefix.size();
    return true;
}

void StateXmlParser::skipWhitespace() noexcept
{
    while (! atEnd() && isWhitespace (input[position]))
        ++position;
}

bool StateXmlParser::skipComment()
{
    // The search starts after the opening marker, so the dashes in "<!-->" do not also close the
    // comment.
    const auto end = input.find ("-->", position);

    if (end == std::string_view::npos)
        return false;

    position = end + 3;
    return true;
}

bool StateXmlParser::skipDeclaration()
{
    const auto end = input.find ("?>", position);

    if (end == std::string_view::npos)
        return false;

    position = end + 2;
    return true;
}

// Whitespace and comments between elements; stops at anything else.
void StateXmlParser::skipMisc()
{
    for (;;)
    {
        skipWhitespace();

        if (! (consume ("<!--") && skipComment()))
            return;
    }
}

std::unique_ptr<juce::XmlElement> StateXmlParser::parseDocument()
{
    skipWhitespace();

    if (consume ("<?xml") && ! skipDeclaration())
        return nullptr;

    skipMisc();
    auto root = parseElement (1);

    if (root == nullptr)
        return nullptr;

    skipMisc();
    // Anything but whitespace and comments after the root, such as a second element, rejects the
    // document.
    return atEnd() ? std::move (root) : nullptr;
}

bool StateXmlParser::parseName (std::string_view& name)
{
    const auto start = position;

    if (atEnd() || ! isNameStart (input[position]))
        return false;

    while (! atEnd() && isNameChar (input[position]))
        ++position;

    name = input.substr (start, position - start);
    return true;
}

std::unique_ptr<juce::XmlElement> StateXmlParser::parseElement (int depth)
{
    std::string_view tag;

    // The root is depth 1 and each child one more; the limit bounds the recursion, and so the
    // stack that nested input can use.
    if (depth > maxDepth || ! consume ("<") || ! parseName (tag))
        return nullptr;

    auto element = std::make_unique<juce::XmlElement> (toString (tag));

    for (;;)
    {
        // Remembers whether whitespace was skipped: an attribute needs some before it, so
        // b="1"c="2" fails, while "/>" and ">" may follow directly.
        const auto before = position;
        skipWhitespace();

        if (consume ("/>"))
            return element;

        if (consume (">"))
            break;

        if (position == before || ! parseAttribute (*element))
            return nullptr;
    }

    if (! parseContent (*element, depth))
        return nullptr;

    std::string_view closingTag;

    // parseContent stops in front of the closing tag and leaves it for this check. The names must
    // match byte for byte, case included.
    if (! consume ("</") || ! parseName (closingTag) || closingTag != tag)
        return nullptr;

    skipWhitespace();
    return consume (">") ? std::move (element) : nullptr;
}

bool StateXmlParser::parseAttribute (juce::XmlElement& element)
{
    std::string_view name;

    if (! parseName (name))
        return false;

    skipWhitespace();

    if (! consume ("="))
        return false;

    skipWhitespace();
    juce::String value;

    if (! parseQuotedValue (value))
        return false;

    // Setting a name that is already there replaces its value, so the last of several equal
    // attributes wins.
    element.setAttribute (juce::Identifier (toString (name)), value);
    return true;
}

// Child elements up to the closing tag; only whitespace and comments may
// stand between them.
bool StateXmlParser::parseContent (juce::XmlElement& element, int depth)
{
    for (;;)
    {
        skipMisc();

        if (atEnd())
            return false;

        if (startsWith ("</"))
            return true;

        if (startsWith ("<!--"))
            return false;

        auto child = parseElement (depth + 1);

        if (child == nullptr)
            return false;

        // The parent takes ownership of the child; until this point an early return frees it.
        element.addChildElement (child.release());
    }
}

bool StateXmlParser::parseQuotedValue (juce::String& value)
{
    const auto quote = peek();

    if (quote != '"' && quote != '\'')
        return false;

    ++position;
    // Plain text is copied in runs, not byte by byte. For a&lt;b the value gains "a", then "<"
    // from the reference, then "b" when the closing quote ends the second run. Runs end at ASCII
    // characters, so no UTF-8 sequence is split.
    auto runStart = position;

    while (! atEnd())
    {
        const auto c = input[position];

        if (c == quote || c == '&')
        {
            value += toString (input.substr (runStart, position - runStart));

            if (c == quote)
            {
                ++position;
                return true;
            }

            if (! parseReference (value))
                return false;

            runStart = position;
            continue;
        }

        if (c == '<')
            return false;

        ++position;
    }

    return false;
}

bool StateXmlParser::parseReference (juce::String& value)
{
    struct Named { std::string_view text; char character; };
    static constexpr Named namedReferences[] { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' },
                                               { "&quot;", '"' }, { "&apos;", '\'' } };

    // The semicolon is part of each entry, so "&amp" without one matches nothing here and then
    // fails as a numeric reference too.
    for (const auto& named : namedReferences)
    {
        if (consume (named.text))
        {
            value += named.character;
            return true;
        }
    }

    if (! consume ("&#"))
        return false;

    const auto hex = consume ("x");
    juce::juce_wchar codePoint = 0;
    int digits = 0;

    for (; ! atEnd() && input[position] != ';'; ++position, ++digits)
    {
        const auto c = input[position];
        // The cast through unsigned char keeps bytes from 0x80 up from becoming negative. A
        // character that is no digit in the chosen base gives a negative result.
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c)
                               : (c >= '0' && c <= '9' ? c - '0' : -1);

        if (digit < 0 || digits >= maxReferenceDigits)
            return false;

        // For &#x41; this gives 4, then 4 * 16 + 1 = 65, the letter A.
        codePoint = codePoint * (hex ? 16 : 10) + (juce::juce_wchar) digit;
    }

    // The loop also ends when the input runs out, which the missing semicolon reveals. "&#;" fails
    // on its digit count, "&#0;" and surrogates on the character check.
    if (! consume (";") || digits == 0 || ! isValidCharacter (codePoint))
        return false;

    value += juce::String::charToString (codePoint);
    return true;
}
