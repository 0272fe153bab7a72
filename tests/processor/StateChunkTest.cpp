/*
 * Checks how the processor saves its parameters to a binary chunk and restores them from one. The
 * helpers build chunks from XML text, hand them to setStateInformation, and read the result back
 * as parameter values or as saved text. Most tests follow that path: set known values, restore a
 * crafted document, then compare. Others cover the exact bytes written, malformed input,
 * concurrent restores and saves, and the hand-over of restored values to the engine.
 */
#include "processor/ParameterIds.h"
#include "support/ParameterHelpers.h"
#include "support/VortellineAudioProcessorProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
const juce::String declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " };

// Lays out a chunk as a four-byte magic, a four-byte length, the text and one zero byte, both
// integers little-endian. The length is passed separately from the text so that tests can make the
// two disagree. Ten bytes of text give a chunk of 19 bytes.
juce::MemoryBlock chunkWithHeader (uint32_t magic, int32_t declaredLength, const std::string& bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (declaredLength);
    out.write (bytes.data(), bytes.size());
    // The closing zero is not part of the declared length.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock chunkForBytes (const std::string& bytes)
{
    // Written little-endian, this magic becomes the bytes 56 43 32 21 in hex, the same four that
    // the fresh-instance test expects.
    return chunkWithHeader (0x21324356u, (int32_t) bytes.size(), bytes);
}

juce::MemoryBlock chunkFor (const juce::String& text)
{
    return chunkForBytes (text.toStdString());
}

juce::MemoryBlock chunkForParams (const juce::String& children, const juce::String& rootTag = "VORTELLINE_PARAMS")
{
    return chunkFor (declaration + "<" + rootTag + ">" + children + "</" + rootTag + ">");
}

void restore (VortellineAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// Drops the 8 header bytes and the closing zero, hence size minus 9. The chunk must hold at least
// 9 bytes, or the length passed on would be negative.
juce::String textOf (const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
}

juce::String savedText (VortellineAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return textOf (chunk);
}

using Settings = PedalSettings;

// Compares plain values, not normalised ones. For a rate of 1.5 the allowed difference is 1.5e-6;
// the depths get the usual float tolerance and color must match exactly.
void expectSettings (VortellineAudioProcessor& processor, const Settings& expected)
{
    // "Rate" lives on a skewed range with a fine grid: the round trip
    // through the normalised value moves it by a few float steps.
    EXPECT_NEAR (plainValueOf (processor, rateParamId), expected.rate, expected.rate * 1.0e-6f);
    EXPECT_FLOAT_EQ (plainValueOf (processor, phaserDepthParamId), expected.phaserDepth);
    EXPECT_FLOAT_EQ (plainValueOf (processor, chorusDepthParamId), expected.chorusDepth);
    EXPECT_EQ (plainValueOf (processor, colorParamId), expected.color);
    // Color is stored as a float but acts as a switch, so the processor's own flag is checked
    // against the 0.5 threshold as well.
    EXPECT_EQ (VortellineAudioProcessorProbe::isColorEnabled (processor), expected.color >= 0.5f);
}

// Ordered as rate, phaser depth, chorus depth, color. Each value differs from what a fresh
// instance saves (0.09, 2000, 0.005 and 0), so a test can tell a kept value from one that fell
// back to its default.
const Settings nonDefaults { 1.5f, 321.0f, 0.0125f, 1.0f };

// Past the largest double (about 1e308) and below the smallest (about 5e-324).
const auto fourHundredZeros = juce::String::repeatedString ("0", 400);

// Returns the IDs in document order, which the ordering tests depend on. Text that does not parse
// gives an empty list, so the caller's comparison fails instead of a null pointer being followed.
juce::StringArray savedChildIds (VortellineAudioProcessor& processor)
{
    const auto xml = juce::parseXML (savedText (processor));
    juce::StringArray ids;

    if (xml != nullptr)
        for (const auto* child : xml->getChildIterator())
            ids.add (child->getStringAttribute ("id"));

    return ids;
}

juce::String joined (const juce::StringArray& ids)
{
    return ids.joinIntoString (" ");
}
} // namespace

TEST (StateChunk, FreshInstanceWritesTheExactChunk)
{
    VortellineAudioProcessor processor;
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    const auto* bytes = static_cast<const uint8_t*> (chunk.getData());
    // Guards the indexing below and the subtraction of 9, which would wrap around on a shorter
    // chunk.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    // Pins the text byte for byte: children sorted by ID, and values printed as the double a float
    // widens to. That is why 0.005f appears as 0.004999999888241291.
    EXPECT_EQ (textOf (chunk),
               declaration
                   + "<VORTELLINE_PARAMS>"
                     "<PARAM id=\"CD\" value=\"0.004999999888241291\"/>"
                     "<PARAM id=\"CLR\" value=\"0.0\"/>"
                     "<PARAM id=\"PD\" value=\"2000.0\"/>"
                     "<PARAM id=\"RT\" value=\"0.09000000357627869\"/>"
                     "</VORTELLINE_PARAMS>");
}

TEST (StateChunk, RoundTripBringsEveryParameterBack)
{
    VortellineAudioProcessor processor;
    setSettings (processor, nonDefaults);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // Moves all four parameters away from the saved values, so a restore that skipped one would be
    // noticed.
    setSettings (processor, { 6.0f, 10.0f, 0.03f, 0.0f });
    restore (processor, saved);

    expectSettings (processor, nonDefaults);
}

TEST (StateChunk, MalformedChunksAreIgnored)
{
    // Well-formed base for the damaged cases. Its rate of 4.0 differs from the 1.5 set before each
    // restore, so a chunk accepted by mistake would show up.
    const auto valid = chunkForParams ("<PARAM id=\"RT\" value=\"4.0\"/>");

    // Ends inside an attribute on the lead byte of a three-byte sequence.
    const auto truncatedUtf8 = chunkForBytes (declaration.toStdString() + "<VORTELLINE_PARAMS><PARAM id=\"RT\" value=\"4\xe2");

    // A copy, so that overwriting its first byte leaves the valid chunk intact for the eight-byte
    // case.
    auto wrongFirstByte = valid;
    static_cast<char*> (wrongFirstByte.getData())[0] = 'X';

    struct Case { const char* name; juce::MemoryBlock chunk; };
    // The cases fail at different stages: too short for the header, wrong magic, a length of zero
    // or one that is negative as a signed integer, then text that is not usable XML, and finally
    // good XML under a foreign root tag.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongFirstByte },
        { "length zero", chunkWithHeader (0x21324356u, 0, "<VORTELLINE_PARAMS/>") },
        { "length with top bit set", chunkWithHeader (0x21324356u, (int32_t) 0x80000010u, "<VORTELLINE_PARAMS/>") },
        { "not XML", chunkFor ("this is not a document") },
        { "truncated XML", chunkFor (declaration + "<VORTELLINE_PARAMS><PARAM id=\"RT\" value=\"4.0\"") },
        { "other root tag", chunkForParams ("<PARAM id=\"RT\" value=\"4.0\"/>", "OTHER_PARAMS") },
        { "text that is not UTF-8", truncatedUtf8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VortellineAudioProcessor processor;
        setSettings (processor, nonDefaults);
        // The saved text is compared as well as the values, because a rejected chunk must also
        // leave the stored tree unchanged, including how its values are written.
        const auto before = savedText (processor);

        restore (processor, c.chunk);

        expectSettings (processor, nonDefaults);
        EXPECT_EQ (savedText (processor), before);
    }
}

TEST (StateChunk, NullDataIsIgnored)
{
    VortellineAudioProcessor processor;
    setSettings (processor, nonDefaults);
    processor.setStateInformation (nullptr, 0);
    expectSettings (processor, nonDefaults);
}

// Each case starts from nonDefaults and restores one small document, so an expected field the
// document does not mention keeps 1.5, 321, 0.0125 or 1. Values outside a range go to its nearest
// end: text without a number reads as 0, which for the rate becomes 0.05, the bottom of its range,
// while both depths accept 0 itself. A NaN takes the default instead, 0.09 for the rate.
TEST (StateChunk, RestoreRulesForChildren)
{
    struct Case
    {
        const char* name;
        juce::String children;
        juce::String rootTag;
        Settings expected;
    };

    const Case cases[] {
        { "root tag in lower case",
          "<PARAM id=\"RT\" value=\"4.0\"/>", "vortelline_params", { 4.0f, 321.0f, 0.0125f, 1.0f } },
        { "missing child keeps the current value",
          "<PARAM id=\"RT\" value=\"2.0\"/><PARAM id=\"PD\" value=\"5.0\"/><PARAM id=\"CLR\" value=\"0\"/>",
          "VORTELLINE_PARAMS", { 2.0f, 5.0f, 0.0125f, 0.0f } },
        { "child without value takes the default",
          "<PARAM id=\"CD\"/>", "VORTELLINE_PARAMS", { 1.5f, 321.0f, 0.005f, 1.0f } },
        { "later duplicate wins",
          "<PARAM id=\"RT\" value=\"3.0\"/><PARAM id=\"RT\" value=\"5.0\"/>", "VORTELLINE_PARAMS", { 5.0f, 321.0f, 0.0125f, 1.0f } },
        { "out-of-range value is clamped",
          "<PARAM id=\"RT\" value=\"100\"/>", "VORTELLINE_PARAMS", { 8.0f, 321.0f, 0.0125f, 1.0f } },
        { "value that is not a number takes the default",
          "<PARAM id=\"RT\" value=\"nan\"/><PARAM id=\"PD\" value=\"NaN\"/>", "VORTELLINE_PARAMS", { 0.09f, 2000.0f, 0.0125f, 1.0f } },
        { "value without a number reads as zero",
          "<PARAM id=\"RT\" value=\"-\"/><PARAM id=\"PD\" value=\"abc\"/><PARAM id=\"CD\" value=\"\"/>",
          "VORTELLINE_PARAMS", { 0.05f, 0.0f, 0.0f, 1.0f } },
        { "huge number with a negative exponent is clamped to the top",
          "<PARAM id=\"RT\" value=\"1" + fourHundredZeros + "e-1\"/>", "VORTELLINE_PARAMS", { 8.0f, 321.0f, 0.0125f, 1.0f } },
        { "tiny number is clamped to the bottom",
          "<PARAM id=\"PD\" value=\"0." + fourHundredZeros + "1\"/>", "VORTELLINE_PARAMS", { 1.5f, 0.0f, 0.0125f, 1.0f } },
        { "infinite values are clamped",
          "<PARAM id=\"RT\" value=\"inf\"/><PARAM id=\"PD\" value=\"-1e309\"/>", "VORTELLINE_PARAMS", { 8.0f, 0.0f, 0.0125f, 1.0f } },
        { "children of any type are matched by id",
          "<OTHER id=\"PD\" value=\"42\"/>", "VORTELLINE_PARAMS", { 1.5f, 42.0f, 0.0125f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VortellineAudioProcessor processor;
        setSettings (processor, nonDefaults);

        restore (processor, chunkForParams (c.children, c.rootTag));

        expectSettings (processor, c.expected);
    }
}

TEST (StateChunk, MissingParametersGetAChildAtTheEnd)
{
    VortellineAudioProcessor processor;
    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"2.0\"/><PARAM id=\"PD\" value=\"5.0\"/><PARAM id=\"CLR\" value=\"0\"/>"));

    const auto xml = juce::parseXML (savedText (processor));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 4);
    EXPECT_EQ (xml->getChildElement (3)->getStringAttribute ("id"), "CD");
    // The instance is fresh, so the missing chorus depth still has its default. The comparison
    // uses the float widened to double, because that is the number the saved text holds.
    EXPECT_EQ (xml->getChildElement (3)->getDoubleAttribute ("value"), (double) 0.005f);
}

// A parameter the host sees but the parameter state does not hold (a switch
// added beside it) has no child to keep when a document leaves it out.
TEST (StateChunk, ParameterOutsideTheStateIsLeftOutOfARestore)
{
    VortellineAudioProcessor processor;
    // The processor takes ownership of the raw pointer.
    processor.addParameter (new juce::AudioParameterBool ({ "EXTRA", 1 }, "Extra", false));

    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"2.0\"/>"));

    // EXTRA must be absent here. The one child the document supplied stays first and the three it
    // left out follow.
    EXPECT_EQ (joined (savedChildIds (processor)), "RT CD CLR PD");
    EXPECT_NEAR (plainValueOf (processor, rateParamId), 2.0f, 2.0e-6f);
}

// The parameter state appends a child for each parameter a document leaves
// out in the order of its own table, sorted by ID, whatever order the tree
// had before.
TEST (StateChunk, MissingParametersAreAppendedInTheParameterStateOrder)
{
    VortellineAudioProcessor processor;
    // Gives the tree an order that is not sorted, so that the second restore can show whether the
    // earlier order has any influence.
    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"2.0\"/><PARAM id=\"PD\" value=\"5.0\"/>"
                                        "<PARAM id=\"CLR\" value=\"0\"/><PARAM id=\"CD\" value=\"0.03\"/>"));
    ASSERT_EQ (joined (savedChildIds (processor)), "RT PD CLR CD");

    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"4.0\"/>"));

    EXPECT_EQ (joined (savedChildIds (processor)), "RT CD CLR PD");
    // Only the rate comes from the second document; the other three values carry over from the
    // first.
    expectSettings (processor, { 4.0f, 5.0f, 0.03f, 0.0f });
}

// A value the parameter takes as written is saved again as the document wrote
// it; one the parameter could not take is saved as the value it took.
TEST (StateChunk, SavesValueTextsAsRestoredUnlessTheValueDiffers)
{
    // The id names the single parameter restored, written is the value text in the document, and
    // saved is the text expected back.
    struct Case { const char* id; juce::String written; juce::String saved; };
    // Texts such as 2000 or 12abc come back untouched, since the parameter holds exactly the
    // number they read as. 5.4 lands on the whole step 5 and 3000 is clamped to 2000, so those are
    // rewritten in the saved number format.
    const Case cases[] {
        { "PD", "2000", "2000" },
        { "PD", "12abc", "12abc" },
        { "PD", "1e3", "1e3" },
        { "PD", " 7", " 7" },
        { "CLR", "0", "0" },
        { "PD", "5.4", "5.0" },
        { "PD", "3000", "2000.0" },
        { "PD", "1e99999888241290", "2000.0" },
        // The framework would read this as 0: it keeps only 18 places after the point.
        { "PD", "0.0000000000000000000005e22", "5.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + juce::String (" ") + c.written);
        VortellineAudioProcessor processor;
        setSettings (processor, nonDefaults);

        restore (processor, chunkForParams ("<PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.written + "\"/>"));

        const auto xml = juce::parseXML (savedText (processor));
        ASSERT_NE (xml, nullptr);
        const auto* child = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getStringAttribute ("value"), c.saved);
    }
}

// A host may restore on a thread of its own. Run under ThreadSanitizer, this
// shows that restoring touches the live tree only under the parameter state's
// lock; in any build, a save never sees a restore half done.
TEST (StateChunk, RestoresOnOtherThreadsWhileSaving)
{
    constexpr int rounds = 200;
    const Settings common { 2.0f, 5.0f, 0.03f, 1.0f };
    // Each document leaves out a different parameter, so every restore has a missing child to fill
    // in. All values present agree with the common settings, which makes the final result the same
    // however the two threads interleave.
    const auto withoutChorusDepth = chunkForParams ("<PARAM id=\"RT\" value=\"2.0\"/><PARAM id=\"PD\" value=\"5.0\"/>"
                                                    "<PARAM id=\"CLR\" value=\"1\"/>");
    const auto withoutRate = chunkForParams ("<PARAM id=\"CD\" value=\"0.03\"/><PARAM id=\"PD\" value=\"5.0\"/>"
                                             "<PARAM id=\"CLR\" value=\"1\"/>");
    VortellineAudioProcessor processor;
    setSettings (processor, common);

    const auto restoreRepeatedly = [&processor] (const juce::MemoryBlock& chunk)
    {
        for (int round = 0; round < rounds; ++round)
            restore (processor, chunk);
    };

    std::thread first ([&] { restoreRepeatedly (withoutChorusDepth); });
    std::thread second ([&] { restoreRepeatedly (withoutRate); });

    for (int round = 0; round < rounds; ++round)
    {
        auto ids = savedChildIds (processor);
        // The order depends on which restore finished last: RT PD CLR CD after one document, CD PD
        // CLR RT after the other. Sorting removes that difference, while a missing or doubled
        // child still fails the comparison.
        ids.sort (false);
        EXPECT_EQ (joined (ids), "CD CLR PD RT");
    }

    // Both threads use the processor and the chunks by reference, so they must end before the
    // final check and before those locals are destroyed.
    first.join();
    second.join();
    expectSettings (processor, common);
}

TEST (StateChunk, UnknownChildrenAndAttributesAreKeptButIgnored)
{
    VortellineAudioProcessor processor;
    // The extra attribute sits on a known child and the extra element has an ID that matches no
    // parameter, so both kinds of unknown content are covered.
    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"2.0\" note=\"kept\"/><EXTRA id=\"XYZ\" value=\"9\"/>"));

    EXPECT_FLOAT_EQ (plainValueOf (processor, rateParamId), 2.0f);
    const auto text = savedText (processor);
    EXPECT_TRUE (text.contains ("<EXTRA id=\"XYZ\" value=\"9\"/>")) << text;
    EXPECT_TRUE (text.contains ("note=\"kept\"")) << text;
}

// Guards against a restore that toggles the switch instead of setting it: the first pass would
// look right and the second would turn color off again.
TEST (StateChunk, RestoringColorOnTwiceLeavesItOn)
{
    VortellineAudioProcessor processor;
    const auto chunk = chunkForParams ("<PARAM id=\"CLR\" value=\"1\"/>");

    restore (processor, chunk);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    restore (processor, chunk);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    EXPECT_EQ (plainValueOf (processor, colorParamId), 1.0f);
}

TEST (StateChunk, OverlongLengthFieldIsCutToTheData)
{
    VortellineAudioProcessor processor;
    const auto text = declaration + "<VORTELLINE_PARAMS><PARAM id=\"PD\" value=\"77\"/></VORTELLINE_PARAMS>";

    // Declares 1048576 bytes for a text of roughly a hundred. The restore must stop at the data it
    // was given and still read the document, unlike the zero and negative lengths, which cause a
    // chunk to be ignored.
    restore (processor, chunkWithHeader (0x21324356u, 1 << 20, text.toStdString()));

    EXPECT_EQ (plainValueOf (processor, phaserDepthParamId), 77.0f);
}

TEST (StateChunk, RestoredValuesReachTheEngine)
{
    VortellineAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    restore (processor, chunkForParams ("<PARAM id=\"RT\" value=\"2.0\"/><PARAM id=\"PD\" value=\"5.0\"/><PARAM id=\"CD\" value=\"0.03\"/>"));

    // A block of no samples is enough: processBlock must pass the restored values on as targets
    // even when there is no audio to render.
    juce::AudioBuffer<float> block (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    EXPECT_EQ (VortellineAudioProcessorProbe::lfo (processor).getRateTarget(), 2.0);
    EXPECT_EQ (VortellineAudioProcessorProbe::depth (processor).getPhaserDepthTarget(), 5.0);
    // The target is a double but the parameter is a float, so the expected value is 0.03f widened.
    // The double literal 0.03 is a slightly different number and would not compare equal.
    EXPECT_EQ (VortellineAudioProcessorProbe::depth (processor).getChorusDepthTarget(), (double) 0.03f);
}
