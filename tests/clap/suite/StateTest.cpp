/*
 * Holds the CLAP plug-in's saved state against the VST3's, and checks saving and loading on
 * streams that move little at a time, misreport or carry garbage. Settings are lists of parameter
 * name and text; an apply() for each format puts the same list on either plug-in, and the tests
 * then compare state bytes, shown texts or played output. Where a load must be refused, the
 * plug-in first gets settings unlike those in the state offered, and its values and state must be
 * unchanged afterwards.
 */
#include "ClapFixture.h"
#include "SuitePlayback.h"
#include "Vst3Texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>

namespace
{
struct Setting
{
    const char* parameter;
    const char* text;
};

using Settings = std::vector<Setting>;

struct SettingsRow
{
    const char* name;
    Settings settings;
};

// Both lists must stand before settingRows: that array copies them while the file's globals are
// set up, which runs from top to bottom.
const Settings everyControlMoved { { "Rate", "2.5" }, { "Phaser Depth", "1300" }, { "Chorus Depth", "0.012" }, { "Color", "1" } };
const Settings farEndsBypassed { { "Rate", "8" }, { "Phaser Depth", "0" }, { "Chorus Depth", "0.04" }, { "Color", "1" },
                                 { "Bypass", "1" } };

const SettingsRow settingRows[] {
    { "defaults", {} },
    { "every control moved", everyControlMoved },
    { "bypassed", { { "Bypass", "1" } } },
    { "the far ends, bypassed", farEndsBypassed },
    { "slowest", { { "Rate", "0.05" } } },
};

constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;
constexpr uint32_t blocksPlayed = 8;
constexpr uint32_t smallestBlock = 1;

// ASSERT_TRUE leaves this helper at the first setting refused and records a failure; the calling
// test itself goes on from there. An empty list changes nothing.
void apply (ClapHostedPlugin& plugin, const Settings& settings)
{
    for (const auto& setting : settings)
        ASSERT_TRUE (plugin.setFromText (setting.parameter, setting.text)) << setting.parameter << " " << setting.text;
}

void apply (Vst3Plugin& plugin, const Settings& settings)
{
    for (const auto& setting : settings)
        ASSERT_TRUE (setVst3FromText (plugin, setting.parameter, setting.text)) << setting.parameter << " " << setting.text;
}

std::vector<uint8_t> bytesOf (const std::vector<char>& chars)
{
    // Converts element by element, so a char below zero becomes its byte value: -1 turns into 255.
    return { chars.begin(), chars.end() };
}

std::vector<double> valuesOf (const ClapHostedPlugin& plugin)
{
    std::vector<double> values;

    // A value that cannot be read becomes NaN, which equals nothing, itself included, so comparing
    // two such lists fails instead of passing on two missing values.
    for (const auto& info : plugin.parameterInfos())
        values.push_back (plugin.value (info.id).value_or (NAN));

    return values;
}

// The settings as a host shows them: states carry them as text, so a value
// restored may be a float's rounding away from the one set.
std::vector<std::string> shownValuesOf (const ClapHostedPlugin& plugin)
{
    std::vector<std::string> texts;

    for (const auto& info : plugin.parameterInfos())
        texts.push_back (plugin.valueToText (info.id, plugin.value (info.id).value_or (NAN)).value_or ("(no text)"));

    return texts;
}

Channels played (ClapHostedPlugin& plugin)
{
    std::vector<uint32_t> callStarts;

    // Calls start at 0, 256, 512 and so on to 1792; the last one runs to the end of the input at
    // 2048.
    for (uint32_t block = 0; block < blocksPlayed; ++block)
        callStarts.push_back (block * blockSize);

    // EXPECT and not ASSERT, which needs a function that returns void.
    EXPECT_TRUE (plugin.startProcessing (sampleRate, smallestBlock, blockSize));
    auto output = playInCalls (plugin, testSignal (blocksPlayed * blockSize), callStarts);
    plugin.stopProcessing();
    return output;
}

// The length of the chunk the processor writes before the wrapper's
// trailer: its magic word, the length of its text, the text and a zero.
constexpr size_t chunkHeaderLength = 8;
constexpr size_t textLengthOffset = 4;

// A host's stream that says it moved more bytes than it was asked to, or
// gives a count below zero that is not the error value, on its first call;
// later calls behave.
class MisreportingStreams
{
public:
    // firstCount, when given, replaces the first count outright and extraOnFirstCall is then
    // ignored. The bytes are what read() hands out; write() makes no use of them.
    MisreportingStreams (std::vector<uint8_t> bytes, int64_t extraOnFirstCall, std::optional<int64_t> firstCount = {})
        : readable (std::move (bytes)), extra (extraOnFirstCall), first (firstCount)
    {
        // Both callbacks find their object through ctx, so it must stay where it was built: a copy
        // would still point at the first one.
        input.ctx = output.ctx = this;
        input.read = read;
        output.write = write;
    }

    clap_istream_t input {};
    clap_ostream_t output {};

private:
    int64_t misreport (int64_t moved, uint64_t asked)
    {
        if (calls++ > 0)
            return moved;

        // Asked for 100 bytes with an extra of 1, the first call answers 101; with a firstCount of
        // -2 it answers -2 whatever was asked.
        return first.value_or ((int64_t) asked + extra);
    }

    static int64_t CLAP_ABI read (const clap_istream_t* stream, void* buffer, uint64_t size)
    {
        auto& self = *static_cast<MisreportingStreams*> (stream->ctx);
        // Takes the smaller of the request and what is left, so the copy stays inside both
        // buffers. The data handed over is right; it is the count returned that is false.
        const auto length = (size_t) std::min<uint64_t> (size, self.readable.size() - self.position);
        std::memcpy (buffer, self.readable.data() + self.position, length);
        self.position += length;
        return self.misreport ((int64_t) length, size);
    }

    static int64_t CLAP_ABI write (const clap_ostream_t* stream, const void*, uint64_t size)
    {
        return static_cast<MisreportingStreams*> (stream->ctx)->misreport ((int64_t) size, size);
    }

    std::vector<uint8_t> readable;
    size_t position = 0;
    int64_t extra;
    std::optional<int64_t> first;
    int calls = 0;
};

// Needs at least eight bytes. memcpy reads the length without asking for alignment and takes it in
// the machine's own byte order.
uint32_t textLengthOf (const std::vector<uint8_t>& state)
{
    uint32_t length = 0;
    std::memcpy (&length, state.data() + textLengthOffset, sizeof (length));
    return length;
}
} // namespace

using ClapState = ClapFixture;

TEST_F (ClapState, SavesTheBytesTheVst3SavesForTheSameSettings)
{
    for (const auto& row : settingRows)
    {
        SCOPED_TRACE (row.name);
        // New instances for each row, so a row with few settings starts from the defaults and not
        // from what the row before left.
        auto plugin = createPlugin();
        auto vst3 = createVst3Plugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (vst3, nullptr);
        apply (*plugin, row.settings);
        apply (*vst3, row.settings);

        const auto saved = plugin->saveState();
        ASSERT_TRUE (saved);
        EXPECT_EQ (*saved, bytesOf (vst3->saveComponentState()));
    }
}

TEST_F (ClapState, SavesWholeThroughAStreamThatTakesLittleAtATime)
{
    constexpr size_t pieceLengths[] { 1, 7, 100 };
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    apply (*plugin, everyControlMoved);
    const auto whole = plugin->saveState();
    ASSERT_TRUE (whole);

    for (const auto pieceLength : pieceLengths)
    {
        SCOPED_TRACE ("at most " + std::to_string (pieceLength) + " bytes a write");
        // Both sides are optionals and whole is known to hold bytes, so a save that fails on short
        // writes counts as a difference too.
        EXPECT_EQ (plugin->saveState (pieceLength), whole);
    }
}

TEST_F (ClapState, EachFormatLoadsWhatTheOtherSaved)
{
    auto vst3Source = createVst3Plugin();
    auto clapSource = createPlugin();
    ASSERT_NE (vst3Source, nullptr);
    ASSERT_NE (clapSource, nullptr);
    apply (*vst3Source, farEndsBypassed);
    apply (*clapSource, farEndsBypassed);
    const auto fromVst3 = bytesOf (vst3Source->saveComponentState());

    constexpr size_t pieceLength = 3;
    auto clapTarget = createPlugin();
    ASSERT_NE (clapTarget, nullptr);
    ASSERT_TRUE (clapTarget->loadState (fromVst3, pieceLength));
    // The shown texts allow for rounding on the way through the state. The bytes saved again get
    // no such allowance: a load followed by a save must give back what was loaded.
    EXPECT_EQ (shownValuesOf (*clapTarget), shownValuesOf (*clapSource));
    EXPECT_EQ (clapTarget->saveState(), fromVst3);

    const auto fromClap = clapSource->saveState();
    ASSERT_TRUE (fromClap);
    auto vst3Target = createVst3Plugin();
    ASSERT_NE (vst3Target, nullptr);
    ASSERT_TRUE (vst3Target->loadComponentState ({ fromClap->begin(), fromClap->end() }));
    EXPECT_EQ (bytesOf (vst3Target->saveComponentState()), *fromClap);
}

TEST_F (ClapState, AFreshInstanceThatLoadsTheStateSoundsTheSame)
{
    constexpr size_t readPieces[] { 1, 5, ClapMemoryStreams::anyLength };
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    apply (*source, everyControlMoved);
    const auto saved = source->saveState();
    ASSERT_TRUE (saved);
    // The source has played nothing before this, and neither have the restored instances: sound
    // left over from an earlier playback could spoil a comparison to the bit.
    const auto expected = played (*source);

    auto untouched = createPlugin();
    ASSERT_NE (untouched, nullptr);
    // Without this check a load that did nothing could pass, if the settings made no difference to
    // the output.
    ASSERT_FALSE (sameBits (played (*untouched), expected)) << "the settings saved must change the sound";

    for (const auto pieceLength : readPieces)
    {
        SCOPED_TRACE ("read at most " + std::to_string (pieceLength) + " bytes at a time");
        auto restored = createPlugin();
        ASSERT_NE (restored, nullptr);
        ASSERT_TRUE (restored->loadState (*saved, pieceLength));
        EXPECT_TRUE (sameBits (played (*restored), expected));
    }
}

TEST_F (ClapState, GarbageIsRefusedAndTheSettingsStayAsTheyWere)
{
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    const auto saved = source->saveState();
    ASSERT_TRUE (saved);
    ASSERT_GT (saved->size(), chunkHeaderLength);
    const auto textLength = textLengthOf (*saved);

    constexpr size_t randomLength = 300;
    std::mt19937 random (1);
    std::vector<uint8_t> noise (randomLength);
    for (auto& byte : noise)
        byte = (uint8_t) random();

    // Flips the lowest bit of the first byte and keeps all the rest, so the magic word alone is
    // the reason to refuse.
    auto wrongMagic = *saved;
    wrongMagic[0] ^= 1;
    auto noText = *saved;
    // Clears bytes 4 to 7 and leaves the text in place behind them.
    std::fill (noText.begin() + textLengthOffset, noText.begin() + chunkHeaderLength, 0);

    // The cut chunk keeps its header, which then promises more than follows: with a text of 300
    // bytes it holds 8 + 150 = 158 bytes in all.
    const std::pair<const char*, std::vector<uint8_t>> garbage[] {
        { "nothing", {} },
        { "random bytes", noise },
        { "the magic word alone", { saved->begin(), saved->begin() + textLengthOffset } },
        { "the chunk cut in its text", { saved->begin(), saved->begin() + (std::ptrdiff_t) (chunkHeaderLength + textLength / 2) } },
        { "another magic word", wrongMagic },
        { "a text length of nothing", noText },
    };

    for (const auto& [what, bytes] : garbage)
    {
        SCOPED_TRACE (what);
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        // The garbage is made from a state of defaults, so a plug-in moved away from them shows
        // both a part taken in and a reset on refusal.
        apply (*plugin, farEndsBypassed);
        const auto valuesBefore = valuesOf (*plugin);
        const auto stateBefore = plugin->saveState();

        EXPECT_FALSE (plugin->loadState (bytes));
        EXPECT_EQ (valuesOf (*plugin), valuesBefore);
        EXPECT_EQ (plugin->saveState(), stateBefore);
    }
}

// A count the plug-in did not ask for is a broken stream: the state is
// refused, as for any other stream error, and nothing is read beyond what
// the stream was given to fill.
TEST_F (ClapState, AStreamThatMisreportsWhatItMovedIsRefused)
{
    constexpr int64_t oneMore = 1, farMore = 1200, noExtra = 0, belowZero = -2;
    const struct
    {
        const char* name;
        int64_t extra;
        std::optional<int64_t> firstCount;
    } rows[] {
        { "one byte more than asked", oneMore, {} },
        { "far more than asked", farMore, {} },
        { "a count below zero that is not -1", noExtra, belowZero },
    };

    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    apply (*source, everyControlMoved);
    const auto saved = source->saveState();
    ASSERT_TRUE (saved);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        apply (*plugin, farEndsBypassed);
        const auto valuesBefore = valuesOf (*plugin);
        const auto stateBefore = plugin->saveState();

        MisreportingStreams loading (*saved, row.extra, row.firstCount);
        EXPECT_FALSE (plugin->state()->load (&plugin->plugin(), &loading.input));
        EXPECT_EQ (valuesOf (*plugin), valuesBefore);
        EXPECT_EQ (plugin->saveState(), stateBefore);

        // A second object, because the first has used up its false count on the load.
        MisreportingStreams saving ({}, row.extra, row.firstCount);
        EXPECT_FALSE (plugin->state()->save (&plugin->plugin(), &saving.output));
    }
}

// Hosts count a rescan, a dirty mark or a value sent back after their own
// load as a change of the project, which then opens as modified.
TEST_F (ClapState, ALoadByTheHostIsNoChangeToReport)
{
    constexpr uint32_t frames = 512;
    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    apply (*source, farEndsBypassed);
    const auto saved = source->saveState();
    ASSERT_TRUE (saved);
    const auto input = testSignal (frames);

    for (const auto whilePlaying : { false, true })
    {
        SCOPED_TRACE (whilePlaying ? "loaded while playing" : "loaded before activation");
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);

        if (whilePlaying)
            ASSERT_TRUE (plugin->startProcessing (sampleRate, smallestBlock, blockSize));

        ASSERT_TRUE (plugin->loadState (*saved));
        // Shows that the load took effect; otherwise the lack of reported changes would prove
        // nothing.
        EXPECT_EQ (shownValuesOf (*plugin), shownValuesOf (*source));

        if (! whilePlaying)
            ASSERT_TRUE (plugin->startProcessing (sampleRate, smallestBlock, blockSize));

        playInCalls (*plugin, input, { 0 });
        EXPECT_EQ (plugin->outputEvents().size(), 0u) << "events sent in the first process call";
        // An empty flush gives the plug-in another chance to send events, outside a process call.
        plugin->flush ({});
        EXPECT_EQ (plugin->outputEvents().size(), 0u) << "events sent in a flush";
        plugin->stopProcessing();
        expectNoChangeReported (plugin->host());
    }
}
