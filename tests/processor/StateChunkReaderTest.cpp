/*
 * Exercises the reader that turns a saved binary chunk into an XML tree, on text alone and without
 * a processor. It accepts the narrow form of XML that saved states use and returns null for
 * anything else. readText wraps a text in a correct header, so a refusal comes from the text
 * itself. The last test compares the resulting tree with what the framework's own parser makes of
 * it.
 */
#include "processor/StateChunkReader.h"
#include "processor/StateXmlParser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::unique_ptr<juce::XmlElement> readText (const std::string& text)
{
    juce::MemoryOutputStream chunk;
    // The header is two little-endian 32-bit integers, a fixed marker and the byte count of the
    // text. The closing zero byte is not part of that count.
    chunk.writeInt (0x21324356);
    chunk.writeInt ((int) text.size());
    chunk.write (text.data(), text.size());
    chunk.writeByte (0);
    return StateChunkReader::read (chunk.getData(), (int) chunk.getDataSize());
}

// Builds as many elements inside one another as depth says: 2 gives <A><A></A></A>.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<A>";
    for (int i = 0; i < depth; ++i)
        text += "</A>";
    return text;
}
} // namespace

TEST (StateChunkReader, AcceptsWhatSavedStatesHold)
{
    struct Case { const char* name; std::string text; };
    // The rows include forms that a save need not produce but that are still valid, such as single
    // quotes, comments and a missing declaration. Nesting of exactly maxDepth must pass.
    const Case cases[] {
        { "saved state", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <V><PARAM id=\"RT\" value=\"0.5\"/></V>" },
        { "no declaration", "<V/>" },
        { "comments and whitespace", "<!-- a --> <V>\n  <!-- b --> <P a='1' />\r\n</V> <!-- c -->" },
        { "named references", "<V a=\"&amp;&lt;&gt;&quot;&apos;\"/>" },
        { "numeric references", "<V a=\"&#50;&#x1F3B8;\"/>" },
        { "two- and four-byte characters", "<V a=\"caf\xc3\xa9 \xf0\x9f\x8e\xb8\"/>" },
        { "nesting at the limit", nested (StateXmlParser::maxDepth) },
        { "space before the closing bracket", "<V ></V >" },
    };

    for (const auto& c : cases)
        EXPECT_NE (readText (c.text), nullptr) << c.name;
}

TEST (StateChunkReader, RefusesDamagedOrForeignText)
{
    struct Case { const char* name; std::string text; };
    // Some rows are well-formed XML and refused all the same: text content, CDATA and a document
    // type declaration. The encoding rows break UTF-8 in different ways; 0xe2, for instance, opens
    // a three-byte sequence that ends after two.
    const Case cases[] {
        { "truncated UTF-8", "<V a=\"\xe2\x82" },
        { "stray continuation byte", "<V a=\"\x80\"/>" },
        { "lead byte followed by a lead byte", "<V a=\"\xc7\xc7\"/>" },
        { "overlong encoding", "<V a=\"\xc0\xaf\"/>" },
        { "encoded surrogate", "<V a=\"\xed\xa0\x80\"/>" },
        { "reference cut by the end", "<V a=\"&#x4" },
        { "reference with a bad digit", "<V a=\"&#x4G;\"/>" },
        { "empty reference", "<V a=\"&#;\"/>" },
        { "reference beyond Unicode", "<V a=\"&#x110000;\"/>" },
        { "surrogate reference", "<V a=\"&#xD800;\"/>" },
        { "null reference", "<V a=\"&#0;\"/>" },
        { "unknown entity", "<V a=\"&e;\"/>" },
        { "document type declaration", "<!DOCTYPE V [<!ENTITY e \"x\">]><V a=\"&e;\"/>" },
        { "text content", "<V>text</V>" },
        { "CDATA", "<V><![CDATA[x]]></V>" },
        { "unclosed element", "<V><P/>" },
        { "mismatched closing tag", "<V></W>" },
        { "two roots", "<V/><W/>" },
        { "unquoted attribute", "<V a=1/>" },
        { "angle bracket in a value", "<V a=\"<\"/>" },
        { "attribute without separating space", "<V a=\"1\"b=\"2\"/>" },
        { "nesting beyond the limit", nested (StateXmlParser::maxDepth + 1) },
        { "unterminated comment", "<V/><!-- " },
        { "element named by a digit", "<1/>" },
        { "damaged header seen by fuzzing", "<?xml ve8;?> <V><XARAMiid=\"P<?xml ve8;?>8" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readText (c.text), nullptr) << c.name;
}

TEST (StateChunkReader, BuildsTheDocumentTheFrameworkWould)
{
    // The id is written as character references, decimal 82 for R and hexadecimal 54 for T, so it
    // must come out as "RT".
    const auto xml = readText ("<?xml version=\"1.0\"?> <VORTELLINE_PARAMS><PARAM id=\"&#82;&#x54;\" value=\"2\"/>"
                               "<X a='1' b=\"x &amp; y\"><Y/></X></VORTELLINE_PARAMS>");

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VORTELLINE_PARAMS"));
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "RT");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "2");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("b"), "x & y");
    EXPECT_EQ (xml->getChildElement (1)->getChildElement (0)->getTagName(), "Y");

    const auto reparsed = juce::parseXML (xml->toString());
    ASSERT_NE (reparsed, nullptr);
    // The false makes the order of attributes count in the comparison.
    EXPECT_TRUE (reparsed->isEquivalentTo (xml.get(), false));
}
