/*
 * Checks what a host sees of the plug-in through the VST3 interfaces: its parameters, buses,
 * program list, editor view and saved state. The tests make their own instances with
 * createPlugin(), so settings do not leak from one to another. State tests set values through the
 * controller of one instance, save its component state and load that into a fresh one. The two
 * tests that process audio go through the host's steps themselves: buses, setupProcessing,
 * setActive, setProcessing, then the block, and the last two steps undone in reverse.
 */
#include "HostFixture.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr ParamID bypassId = 0x62797073;
constexpr ParamID colorId = 66825;

struct ParameterRow
{
    const char* title;
    ParamID id;
    int32 stepCount;
    double defaultValue;
    int32 flags;
};

// In the order the plug-in must publish them, as the test compares by index. A stepCount of 0
// means continuous, 1 means on or off. Rate's default is 0.09 on a range that starts at 0.05 and
// is 7.95 wide, bent by the exponent 0.3: 0.04 / 7.95 is about 0.005, and raised to 0.3 it gives
// about 0.204 of the travel.
const ParameterRow expectedParameters[] {
    { "Rate", 2626, 0, std::pow ((0.09 - 0.05) / 7.95, 0.3), ParameterInfo::kCanAutomate },
    { "Phaser Depth", 2548, 0, 1.0, ParameterInfo::kCanAutomate },
    { "Chorus Depth", 2145, 0, 0.125, ParameterInfo::kCanAutomate },
    { "Color", colorId, 1, 0.0, ParameterInfo::kCanAutomate },
    { "Bypass", bypassId, 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass },
};

SpeakerArrangement arrangementOf (IAudioProcessor& processor, BusDirection direction)
{
    // Zero is neither mono nor stereo, so a call that fails without writing cannot pass for a
    // match.
    SpeakerArrangement arrangement = 0;
    processor.getBusArrangement (direction, 0, arrangement);
    return arrangement;
}

using Channels = Vst3Plugin::Channels;

std::vector<float> sine (int32 numSamples)
{
    // A step of 0.1 radians makes a cycle of about 63 samples, so the 64 samples the tests use
    // hold one whole cycle with both signs.
    std::vector<float> samples ((size_t) numSamples);
    for (int32 i = 0; i < numSamples; ++i)
        samples[(size_t) i] = 0.5f * std::sin (0.1f * (float) i);
    return samples;
}

std::vector<char> readTestData (const std::string& name)
{
    // Opened as binary because text mode would change line-end bytes on Windows. A file that
    // cannot be opened gives an empty vector and no error here; the caller notices when the
    // trailer's name is not found.
    std::ifstream stream (std::string (VORTELLINE_HOST_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
}

// Returns the last 15 bytes as text, the length of the name JUCE puts at the very end of its
// state, without a closing zero. A block shorter than that gives an empty string, which matches no
// name.
std::string trailerIdentifier (const std::vector<char>& block)
{
    constexpr size_t identifierLength = 15;
    if (block.size() < identifierLength)
        return {};
    return std::string (block.end() - identifierLength, block.end());
}
} // namespace

using Component = HostFixture;

TEST_F (Component, PublishesFourParametersAndTheBypass)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto infos = plugin->parameterInfos();
    // Must stop the test when it fails: the loop below uses the plug-in's count to index the
    // expected table.
    ASSERT_EQ (infos.size(), std::size (expectedParameters));

    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.title);
        EXPECT_EQ (toUtf8 (infos[i].title), expected.title);
        EXPECT_EQ (infos[i].id, expected.id);
        EXPECT_EQ (infos[i].stepCount, expected.stepCount);
        EXPECT_NEAR (infos[i].defaultNormalizedValue, expected.defaultValue, 1.0e-6);
        EXPECT_EQ (infos[i].flags, expected.flags);
        EXPECT_EQ (toUtf8 (infos[i].units), "");
        EXPECT_EQ (infos[i].unitId, kRootUnitId);
    }
}

TEST_F (Component, BusesAreOneStereoMainBusEachWayAndNoEvents)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& component = plugin->component();

    EXPECT_EQ (component.getBusCount (kEvent, kInput), 0);
    EXPECT_EQ (component.getBusCount (kEvent, kOutput), 0);

    struct Row { BusDirection direction; const char* name; };
    for (const auto& row : { Row { kInput, "Input" }, Row { kOutput, "Output" } })
    {
        SCOPED_TRACE (row.name);
        ASSERT_EQ (component.getBusCount (kAudio, row.direction), 1);
        BusInfo bus {};
        ASSERT_EQ (component.getBusInfo (kAudio, row.direction, 0, bus), kResultOk);
        EXPECT_EQ (toUtf8 (bus.name), row.name);
        EXPECT_EQ (bus.busType, kMain);
        EXPECT_EQ (bus.flags, (uint32) BusInfo::kDefaultActive);
        EXPECT_EQ (bus.channelCount, 2);
    }
}

TEST_F (Component, AcceptsOnlyThePreferredChannelConfigurations)
{
    struct Case { const char* name; SpeakerArrangement in, out; bool accepted; };
    // All four pairings of mono and stereo are accepted. The refused rows have a wide output, once
    // with a stereo input and once with a wide one.
    const Case cases[] {
        { "stereo to stereo", SpeakerArr::kStereo, SpeakerArr::kStereo, true },
        { "stereo to mono", SpeakerArr::kStereo, SpeakerArr::kMono, true },
        { "mono to mono", SpeakerArr::kMono, SpeakerArr::kMono, true },
        { "mono to stereo", SpeakerArr::kMono, SpeakerArr::kStereo, true },
        { "stereo to 5.1", SpeakerArr::kStereo, SpeakerArr::k51, false },
        { "5.1 to 5.1", SpeakerArr::k51, SpeakerArr::k51, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh instance for each row, so that stereo after a refusal is the arrangement it
        // started with and not one left by the row before.
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& processor = plugin->processor();
        // Copied because the interface takes pointers to values it may write to, and the table is
        // constant.
        auto in = c.in, out = c.out;

        const auto result = processor.setBusArrangements (&in, 1, &out, 1);

        EXPECT_EQ (result == kResultTrue, c.accepted);
        // The answer alone is not enough: an accepted arrangement must be in force afterwards, and
        // a refused one must leave both buses in stereo.
        EXPECT_EQ (arrangementOf (processor, kInput), c.accepted ? c.in : SpeakerArr::kStereo);
        EXPECT_EQ (arrangementOf (processor, kOutput), c.accepted ? c.out : SpeakerArr::kStereo);
    }
}

TEST_F (Component, RefusesTwoInputBuses)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& processor = plugin->processor();
    SpeakerArrangement inputs[] { SpeakerArr::kStereo, SpeakerArr::kStereo };
    SpeakerArrangement output = SpeakerArr::kStereo;

    // Both entries are stereo, which the plug-in accepts on a single bus, so it is the number of
    // buses that is refused.
    EXPECT_NE (processor.setBusArrangements (inputs, 2, &output, 1), kResultTrue);
    EXPECT_EQ (arrangementOf (processor, kInput), SpeakerArr::kStereo);
    EXPECT_EQ (arrangementOf (processor, kOutput), SpeakerArr::kStereo);
}

TEST_F (Component, Processes32BitSamplesOnlyWithNoLatencyOrTail)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& processor = plugin->processor();

    EXPECT_EQ (processor.canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_NE (processor.canProcessSampleSize (kSample64), kResultTrue);
    EXPECT_EQ (processor.getLatencySamples(), 0u);
    // Tells the host that the sound ends with the input, so it may stop processing as soon as the
    // input is silent.
    EXPECT_EQ (processor.getTailSamples(), kNoTail);
}

TEST_F (Component, OneProgramListWithANamedProgramAndNoProgramParameter)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    // Asks the controller for the interface and lets go of it at the end of the scope. It tests as
    // false if the controller does not offer it.
    FUnknownPtr<IUnitInfo> units (&plugin->controller());
    ASSERT_TRUE (units);

    ASSERT_EQ (units->getUnitCount(), 1);
    UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
    EXPECT_EQ (unit.id, kRootUnitId);
    EXPECT_EQ (toUtf8 (unit.name), "Root Unit");

    ASSERT_EQ (units->getProgramListCount(), 1);
    ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.id, (ProgramListID) 0x70727374);
    EXPECT_EQ (toUtf8 (list.name), "Factory Presets");
    ASSERT_EQ (list.programCount, 1);

    String128 programName {};
    ASSERT_EQ (units->getProgramName (list.id, 0, programName), kResultOk);
    EXPECT_EQ (toUtf8 (programName), "Default");

    // With no parameter flagged this way, a host has none through which to automate a change of
    // program.
    for (const auto& info : plugin->parameterInfos())
        EXPECT_EQ (info.flags & ParameterInfo::kIsProgramChange, 0);
}

TEST_F (Component, StateRoundTripCarriesParametersAndBypass)
{
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    // All three values differ from the defaults (Color off, bypass off, Phaser Depth at 1.0), so a
    // load that did nothing could not pass.
    source->controller().setParamNormalized (colorId, 1.0);
    source->controller().setParamNormalized (bypassId, 1.0);
    source->controller().setParamNormalized (2548, 0.25);

    const auto saved = source->saveComponentState();
    // Comes before the checks that read the first four and the last bytes, which need a block long
    // enough.
    ASSERT_GT (saved.size(), 22u);
    EXPECT_EQ (std::string (saved.begin(), saved.begin() + 4), "VC2!");
    EXPECT_EQ (trailerIdentifier (saved), "JUCEPrivateData");

    auto restored = createPlugin();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadComponentState (saved));

    EXPECT_EQ (restored->controller().getParamNormalized (colorId), 1.0);
    EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 1.0);
    EXPECT_EQ (restored->controller().getParamNormalized (2548), 0.25);
    // Saving again must give the same bytes, so that opening and saving a project does not alter
    // it.
    EXPECT_EQ (restored->saveComponentState(), saved);
}

TEST_F (Component, BareChunkWithoutTrailerIsRead)
{
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    source->controller().setParamNormalized (2548, 0.5);
    auto saved = source->saveComponentState();

    // The chunk opens with a 4-byte mark and a 4-byte text length, then comes the text and one
    // closing byte, hence the 9: a text of 100 bytes makes a chunk of 109. What follows is the
    // trailer, and it is cut off here. The length is copied out with memcpy because the char
    // buffer promises no alignment for a 32-bit read.
    uint32 textLength = 0;
    std::memcpy (&textLength, saved.data() + 4, sizeof (textLength));
    const std::vector<char> bareChunk (saved.begin(), saved.begin() + textLength + 9);

    auto restored = createPlugin();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadComponentState (bareChunk));
    EXPECT_EQ (restored->controller().getParamNormalized (2548), 0.5);
}

// A project or preset file may be damaged, or made to harm: a trailer whose
// size field does not fit the data is not read at all, and the settings
// stay as they were.
TEST_F (Component, TrailerSizeThatDoesNotFitTheDataLeavesTheSettingsAsTheyWere)
{
    constexpr size_t identifierLength = 15, sizeFieldLength = 8;
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    source->controller().setParamNormalized (colorId, 1.0);
    source->controller().setParamNormalized (bypassId, 1.0);
    const auto saved = source->saveComponentState();
    ASSERT_EQ (trailerIdentifier (saved), "JUCEPrivateData");
    // The block ends with an 8-byte size and the 15-byte name, so the size field starts 23 bytes
    // from the end: at 477 in a block of 500.
    const auto sizeFieldAt = saved.size() - identifierLength - sizeFieldLength;

    // The first size stays positive when read as a signed number, while the second becomes -1, so
    // the two can slip past different checks. The last sits right at the limit: in a block of 500
    // bytes it claims 470, where 469 would be the most that fits.
    const struct
    {
        const char* name;
        uint64 privateSize;
    } rows[] {
        { "far beyond the data", 0x7fffffffffff0000ull },
        { "the largest size", ~uint64 {} },
        { "the whole data", (uint64) saved.size() },
        { "one byte too many", (uint64) (sizeFieldAt - sizeFieldLength + 1) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Just the 8 bytes of the size change. The name at the end stays, so the block still looks
        // as if it had a trailer.
        auto damaged = saved;
        std::memcpy (damaged.data() + sizeFieldAt, &row.privateSize, sizeFieldLength);

        auto restored = createPlugin();
        ASSERT_NE (restored, nullptr);
        // Differs both from the default of 1.0 and from the value in the saved block, so a reset
        // shows as well as a load.
        restored->controller().setParamNormalized (2548, 0.5);
        const auto before = restored->saveComponentState();

        // Whether the call reports success is left open; what counts is the state after it.
        restored->loadComponentState (damaged);

        EXPECT_EQ (restored->saveComponentState(), before);
        EXPECT_EQ (restored->controller().getParamNormalized (bypassId), 0.0);
    }
}

TEST_F (Component, BypassWithMonoInAndStereoOutPassesTheInputToTheFirstOutput)
{
    constexpr int32 numSamples = 64;
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& processor = plugin->processor();
    auto& component = plugin->component();

    SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kStereo;
    // Arrangements and setup come before setActive(true), since VST3 has a host change them while
    // the component is inactive.
    ASSERT_EQ (processor.setBusArrangements (&in, 1, &out, 1), kResultTrue);
    plugin->controller().setParamNormalized (bypassId, 1.0);

    component.activateBus (kAudio, kInput, 0, true);
    component.activateBus (kAudio, kOutput, 0, true);

    ProcessSetup setup { kRealtime, kSample32, numSamples, 48000.0 };
    ASSERT_EQ (processor.setupProcessing (setup), kResultOk);
    ASSERT_EQ (component.setActive (true), kResultOk);
    processor.setProcessing (true);

    Channels input { sine (numSamples) };
    // Filled with 9 so that a channel the plug-in does not write to is noticed. The second output
    // has no input of its own and must be set to zero, not left as it is.
    Channels output (2, std::vector<float> (numSamples, 9.0f));
    ASSERT_EQ (plugin->processBlock (input, output, numSamples), kResultOk);

    // Compared exactly: bypass has to hand on the samples themselves, with no gain or rounding.
    EXPECT_EQ (output[0], input[0]);
    EXPECT_EQ (output[1], std::vector<float> (numSamples, 0.0f));

    processor.setProcessing (false);
    component.setActive (false);
}

// Some hosts set up processing before they know the device's rate, or with
// no block size. Whatever they send then, the plug-in must not crash, nor
// hand back anything but silence until it is set up with usable values.
TEST_F (Component, SetupWithNoUsableRateOrBlockSizeGivesSilence)
{
    struct Case { const char* name; double sampleRate; int32 maxSamplesPerBlock; };
    const Case cases[] {
        { "rate of zero", 0.0, 512 },
        { "NaN rate", std::nan (""), 512 },
        { "rate under 10 Hz, no block size", 5.0, 0 },
    };
    constexpr int32 maxSamplesSent = 64;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& processor = plugin->processor();

        plugin->component().activateBus (kAudio, kInput, 0, true);
        plugin->component().activateBus (kAudio, kOutput, 0, true);
        ProcessSetup setup { kRealtime, kSample32, c.maxSamplesPerBlock, c.sampleRate };
        // The result is not checked, as the plug-in may refuse the setup or accept it. The host
        // here carries on either way.
        processor.setupProcessing (setup);
        plugin->component().setActive (true);
        processor.setProcessing (true);

        // A host never sends more samples than the block size it set up.
        const auto numSamples = std::min (maxSamplesSent, c.maxSamplesPerBlock);
        Channels input (2, sine (numSamples));
        // With a block size of 512 this is 64 samples of 9, which must all become 0. In the last
        // row it is empty, and what the row shows is that the calls come back.
        Channels output (2, std::vector<float> ((size_t) numSamples, 9.0f));
        plugin->processBlock (input, output, numSamples);

        for (const auto& channel : output)
            EXPECT_EQ (channel, std::vector<float> ((size_t) numSamples, 0.0f));

        processor.setProcessing (false);
        plugin->component().setActive (false);
    }
}

TEST_F (Component, OffersTheEditorViewOnly)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);

    // A name the controller does not know gives null, so there is no view to release.
    auto* other = plugin->controller().createView ("other");
    EXPECT_EQ (other, nullptr);

    auto* editor = plugin->controller().createView (ViewType::kEditor);
    ASSERT_NE (editor, nullptr);

    ViewRect size {};
    EXPECT_EQ (editor->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 401);
    EXPECT_EQ (size.getHeight(), 477);
    EXPECT_NE (editor->canResize(), kResultTrue);
    // Released while the plug-in is still alive, in the order the SDK asks for.
    editor->release();
}

TEST_F (Component, StoredBlockIsByteForByteTheOneVersion1_0_0Stored)
{
    // Saved by the 1.0.0 bundle with Color on, Rate at a quarter of its
    // travel and the host's bypass on: the chunk, then the wrapper's trailer
    // with the bypass.
    const auto stored = readTestData ("state-1.0.0-bypassed.bin");
    ASSERT_EQ (trailerIdentifier (stored), "JUCEPrivateData");

    // The type of the trailer's Bypass value (true, false), 25 bytes from the
    // end: then the tree's child count, the trailer size and its name.
    constexpr size_t bypassMarkerFromEnd = 25;
    constexpr char trueMarker = 2, falseMarker = 3;
    // Makes sure the marker is where the offset says before the loop below overwrites that byte.
    ASSERT_EQ (stored[stored.size() - bypassMarkerFromEnd], trueMarker);

    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    // The settings the stored block holds: Color and bypass on, and the parameter with id 2548 at
    // 0.25.
    source->controller().setParamNormalized (colorId, 1.0);
    source->controller().setParamNormalized (bypassId, 1.0);
    source->controller().setParamNormalized (2548, 0.25);
    // Any change in how the state is written shows here, even one that would load the same, such
    // as another order of attributes or another way to print a number.
    EXPECT_EQ (source->saveComponentState(), stored);

    for (const auto bypassed : { 1.0, 0.0 })
    {
        auto restored = createPlugin();
        ASSERT_NE (restored, nullptr);
        // Starts from the opposite of what the block holds, so the load itself must switch the
        // bypass, on in the first round and off in the second.
        restored->controller().setParamNormalized (bypassId, 1.0 - bypassed);
        auto block = stored;

        // One byte turns the stored true into false, and the rest of the block stays as it was.
        // Color and Phaser Depth must therefore come out the same in both rounds.
        if (bypassed == 0.0)
            block[block.size() - bypassMarkerFromEnd] = falseMarker;

        ASSERT_TRUE (restored->loadComponentState (block));
        EXPECT_EQ (restored->controller().getParamNormalized (bypassId), bypassed);
        EXPECT_EQ (restored->controller().getParamNormalized (colorId), 1.0);
        EXPECT_EQ (restored->controller().getParamNormalized (2548), 0.25);
    }
}
