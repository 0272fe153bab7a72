/*
 * Plays a test signal through plug-in instances and compares the outputs bit for bit, each test
 * against a reference: another instance driven differently, or the input itself. Changes written
 * as text become events through eventsFor(), and playFresh() activates, plays through
 * playInCalls() and deactivates. Event times and call starts both count frames from the start of
 * the whole signal, so one event list serves any division into calls. Parameter values stay in an
 * instance after it has played, which is why the two sides of a comparison come from separate
 * instances.
 */
#include "ClapFixture.h"
#include "SuitePlayback.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
// Announced as the minimum because splitting at events can leave calls of a single frame.
constexpr uint32_t smallestBlock = 1;
constexpr uint32_t largestBlock = 4096;

struct Change
{
    // Frames from the blockStart given to eventsFor(), not from the start of the signal.
    uint32_t offset;
    const char* parameter;
    const char* text;
};

// Turns changes at offsets from blockStart into events, read with the
// plug-in's own text_to_value().
ClapEventList eventsFor (const ClapHostedPlugin& plugin, const std::vector<Change>& changes, uint32_t blockStart)
{
    // Events come out in the order of the changes, with nothing sorted here, so callers list
    // changes by rising offset, as CLAP wants its events. With blockStart 64, an offset of 100
    // becomes time 164. An unknown parameter or a refused text fails the test but does not end it:
    // that change is left out and the others are still added.
    ClapEventList events;

    for (const auto& change : changes)
    {
        const auto id = plugin.parameterId (change.parameter);
        const auto value = id ? plugin.textToValue (*id, change.text) : std::nullopt;
        EXPECT_TRUE (value) << change.parameter << " " << change.text;

        if (value)
            events.addParamValue (blockStart + change.offset, *id, *value);
    }

    return events;
}

// The calls another host would make of the same frames: a call starts
// wherever exactly one of "the first host starts a call" and "an event
// falls" holds. An event inside a call so comes at the start of one, and
// an event at the start of a call comes inside one.
std::vector<uint32_t> callsSplitAtEvents (const std::vector<uint32_t>& callStarts, const ClapEventList& events)
{
    std::set<uint32_t> starts (callStarts.begin(), callStarts.end());
    // A set, so that two events at one frame count once; otherwise the second would undo the
    // toggle made by the first.
    std::set<uint32_t> eventTimes;

    for (uint32_t i = 0; i < events.size(); ++i)
        eventTimes.insert (events[i].time);

    // The first call starts at the first frame, whatever comes there.
    eventTimes.erase (0);

    // erase() returns 0 when no call started at that time, and then one is made to. From starts 0,
    // 64 and 576, an event at 164 gives 0, 64, 164, 576, while an event at 64 gives 0, 576.
    for (const auto time : eventTimes)
        if (starts.erase (time) == 0)
            starts.insert (time);

    return { starts.begin(), starts.end() };
}

ClapEventList allAtTheStart (const ClapEventList& events)
{
    ClapEventList atTheStart;

    for (uint32_t i = 0; i < events.size(); ++i)
    {
        // The cast holds only for parameter value events, the one kind that eventsFor() adds. Any
        // other kind in the list would be misread.
        const auto& change = reinterpret_cast<const clap_event_param_value_t&> (events[i]);
        atTheStart.addParamValue (0, change.param_id, change.value);
    }

    return atTheStart;
}

// maxFrames is only what activation announces; the calls follow callStarts and may be longer. The
// plug-in is inactive on return but keeps its parameter values, so callers can still read them. A
// refused activation is reported with EXPECT_TRUE because GoogleTest's fatal assertions cannot be
// used in a function that returns a value.
ClapHostedPlugin::Channels playFresh (ClapHostedPlugin& plugin, const Channels& input, const std::vector<uint32_t>& callStarts,
                                      const ClapEventList& events, uint32_t maxFrames = largestBlock, bool inPlace = false)
{
    EXPECT_TRUE (plugin.startProcessing (sampleRate, smallestBlock, maxFrames));
    auto output = playInCalls (plugin, input, callStarts, events, inPlace);
    plugin.stopProcessing();
    return output;
}
} // namespace

using ClapProcessing = ClapFixture;

// A change sent at an offset inside a call sounds from that very frame on:
// the same as the call cut in two at the change, the change coming with
// the second part.
TEST_F (ClapProcessing, EventsTakeEffectAtTheirFrame)
{
    // The calls cover frames 0 to 63, 64 to 575 and 576 to 1087. The warm-up puts a call before
    // the block, so that even a change at offset 0 falls after the signal's first frame and
    // callsSplitAtEvents() does not discard it.
    constexpr uint32_t warmUp = 64, blockLength = 512, afterwards = 512;
    const std::vector<uint32_t> callStarts { 0, warmUp, warmUp + blockLength };

    // The rows take in both edges of the block. Offset 511 is frame 575, so the split rendering
    // gets a call of one frame before the one at 576. The last row's changes at 74, 74 and 364
    // give calls at 0, 64, 74, 364 and 576.
    const std::pair<const char*, std::vector<Change>> rows[] {
        { "Rate at the block's first frame", { { 0, "Rate", "8" } } },
        { "Rate at its second frame", { { 1, "Rate", "8" } } },
        { "Chorus Depth early", { { 100, "Chorus Depth", "0.04" } } },
        { "Color halfway", { { blockLength / 2, "Color", "1" } } },
        { "Phaser Depth at the last frame", { { blockLength - 1, "Phaser Depth", "0" } } },
        { "the bypass", { { 200, "Bypass", "1" } } },
        { "three changes at two frames",
          { { 10, "Rate", "2.5" }, { 10, "Color", "1" }, { 300, "Chorus Depth", "0.03" } } },
    };

    const auto input = testSignal (warmUp + blockLength + afterwards);
    auto unchanged = createPlugin();
    ASSERT_NE (unchanged, nullptr);
    const auto withoutChanges = playFresh (*unchanged, input, callStarts, {});

    for (const auto& [name, changes] : rows)
    {
        SCOPED_TRACE (name);
        auto atOffsets = createPlugin();
        auto split = createPlugin();
        ASSERT_NE (atOffsets, nullptr);
        ASSERT_NE (split, nullptr);
        const auto events = eventsFor (*atOffsets, changes, warmUp);

        // Both instances get the same events at the same frames; only the places where the calls
        // begin differ.
        const auto expected = playFresh (*split, input, callsSplitAtEvents (callStarts, events), events);
        EXPECT_TRUE (sameBits (playFresh (*atOffsets, input, callStarts, events), expected));
        // Without this, a plug-in that ignored the events would pass, since both renderings would
        // then agree.
        EXPECT_FALSE (sameBits (expected, withoutChanges)) << "the changes must be heard";

        for (const auto& change : changes)
        {
            const auto id = atOffsets->parameterId (change.parameter);
            // Compared as text, so that a difference too small for the plug-in to display does not
            // count.
            EXPECT_EQ (atOffsets->valueToText (*id, atOffsets->value (*id).value_or (NAN)),
                       atOffsets->valueToText (*id, *atOffsets->textToValue (*id, change.text)))
                << "get_value() after the change";
        }
    }
}

// Sends one not-a-number or infinite value in the middle of a call. The output must equal that of
// an instance which got no event, and the stored value must stay as it was.
TEST_F (ClapProcessing, ValuesThatAreNoNumbersAreIgnored)
{
    constexpr uint32_t frames = 1024, changeFrame = 100;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> rows[] {
        { "Rate", nan }, { "Phaser Depth", inf }, { "Chorus Depth", -inf }, { "Color", nan }, { "Bypass", inf },
    };

    const auto input = testSignal (frames);
    const std::vector<uint32_t> callStarts { 0 };
    auto unchanged = createPlugin();
    ASSERT_NE (unchanged, nullptr);
    const auto expected = playFresh (*unchanged, input, callStarts, {});

    for (const auto& [name, value] : rows)
    {
        SCOPED_TRACE (std::string (name) + " set to " + std::to_string (value));
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto id = plugin->parameterId (name);
        ASSERT_TRUE (id);
        const auto before = plugin->value (*id);
        ClapEventList events;
        events.addParamValue (changeFrame, *id, value);

        EXPECT_TRUE (sameBits (playFresh (*plugin, input, callStarts, events), expected));
        // A stored NaN would fail here too, as NaN compares unequal to everything.
        EXPECT_EQ (plugin->value (*id), before);
    }
}

// A host may hand over more frames than it announced; the plug-in plays
// them in parts it can take.
TEST_F (ClapProcessing, ACallLongerThanAnnouncedSoundsLikeCallsOfTheAnnouncedLength)
{
    // The change falls inside the third part: with parts at 0, 256, 512 and 768, frame 600 is 88
    // frames into the one at 512. An event time not counted anew for each part would therefore be
    // heard.
    constexpr uint32_t announced = 256, frames = 1000, changeFrame = 600;
    const auto input = testSignal (frames);

    auto longCall = createPlugin();
    auto shortCalls = createPlugin();
    ASSERT_NE (longCall, nullptr);
    ASSERT_NE (shortCalls, nullptr);
    const auto events = eventsFor (*longCall, { { changeFrame, "Rate", "8" }, { changeFrame, "Color", "1" } }, 0);

    // Gives 0, 256, 512 and 768, the last call being 232 frames long.
    std::vector<uint32_t> allowedCalls;
    for (uint32_t start = 0; start < frames; start += announced)
        allowedCalls.push_back (start);

    EXPECT_TRUE (sameBits (playFresh (*longCall, input, { 0 }, events, announced),
                           playFresh (*shortCalls, input, allowedCalls, events, announced)));
}

TEST_F (ClapProcessing, TheBypassPassesTheInputThroughToTheBit)
{
    constexpr uint32_t frames = 2048, callLength = 512;
    const std::vector<uint32_t> callStarts { 0, callLength, 2 * callLength, 3 * callLength };
    // Settings far from neutral, so that any trace of the effect left under the bypass shows in
    // the comparison.
    const std::vector<Change> loudSettings { { 0, "Rate", "8" }, { 0, "Color", "1" }, { 0, "Chorus Depth", "0.04" } };
    const auto input = testSignal (frames);

    for (const auto byEvent : { false, true })
    {
        SCOPED_TRACE (byEvent ? "bypassed by an event in the first call" : "bypassed through flush() before activation");
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        auto changes = loudSettings;
        changes.push_back ({ 0, "Bypass", "1" });
        const auto events = eventsFor (*plugin, changes, 0);

        // The plug-in is not active yet, so the settings arrive outside any process call and must
        // survive the activation in playFresh().
        if (! byEvent)
            plugin->flush (events);

        // The expected output is the input itself from frame 0 on, which leaves no room for a fade
        // into the bypass or for added delay.
        EXPECT_TRUE (sameBits (playFresh (*plugin, input, callStarts, byEvent ? events : ClapEventList {}), input));
    }
}

TEST_F (ClapProcessing, InPlaceSoundsLikeSeparateBuffersAndTheInputIsLeftAlone)
{
    // 2048 is no multiple of 300, so the last call, from 1800, has 248 frames.
    constexpr uint32_t frames = 2048, callLength = 300;
    std::vector<uint32_t> callStarts;
    for (uint32_t start = 0; start < frames; start += callLength)
        callStarts.push_back (start);

    const auto input = testSignal (frames);
    auto separate = createPlugin();
    auto inPlace = createPlugin();
    ASSERT_NE (separate, nullptr);
    ASSERT_NE (inPlace, nullptr);
    // The first two changes fall inside calls, at 450 and 1000, and the third exactly at the start
    // of the call at 1500.
    const auto events = eventsFor (*separate, { { 450, "Rate", "6" }, { 1000, "Color", "1" }, { 1500, "Bypass", "1" } }, 0);

    // Taken before anything plays, so that a write into the input buffers can be noticed
    // afterwards.
    const auto inputCopy = input;
    const auto expected = playFresh (*separate, input, callStarts, events);
    EXPECT_TRUE (sameBits (input, inputCopy)) << "the input is the host's, not the plug-in's";
    EXPECT_TRUE (sameBits (playFresh (*inPlace, input, callStarts, events, largestBlock, true), expected));
}

// A host resets on a jump of its transport, a loop's restart or before a
// bounce: nothing of what was played before may be heard afterwards, and the
// plug-in sounds as one just activated with the same settings does, its
// smoothers already at the values they were gliding to.
TEST_F (ClapProcessing, AfterAResetItSoundsLikeAnInstanceJustActivatedWithTheSameSettings)
{
    constexpr uint32_t playedBefore = 3001, frames = 4096, callLength = 700;
    // Ten frames before the end of the first passage, so that the changes have only just begun to
    // take effect when reset() comes.
    constexpr uint32_t glidingFrom = playedBefore - 10;
    const std::vector<uint32_t> callStarts { 0, callLength, 2 * callLength, 3 * callLength, 4 * callLength };
    const std::vector<Change> everyControlMoved { { 0, "Rate", "2.5" }, { 0, "Phaser Depth", "1300" },
                                                  { 0, "Chorus Depth", "0.012" }, { 0, "Color", "1" } };
    const std::vector<Change> glidingAtTheReset { { glidingFrom, "Rate", "6" }, { glidingFrom, "Phaser Depth", "300" },
                                                  { glidingFrom, "Chorus Depth", "0.03" }, { glidingFrom, "Color", "1" } };

    const struct
    {
        const char* name;
        std::vector<Change> beforeActivation, whilePlaying;
    } rows[] {
        { "the defaults", {}, {} },
        { "every control moved, Color on", everyControlMoved, {} },
        { "changes still gliding at the reset", {}, glidingAtTheReset },
    };

    const auto before = testSignal (playedBefore);
    const auto input = testSignal (frames);
    // Serves both as input and as expected output, with as many channels as the test signal.
    const Channels silence (input.size(), std::vector<float> (frames, 0.0f));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto fresh = createPlugin();
        auto reset = createPlugin();
        ASSERT_NE (fresh, nullptr);
        ASSERT_NE (reset, nullptr);
        const auto settings = eventsFor (*fresh, row.beforeActivation, 0);
        const auto changes = eventsFor (*fresh, row.whilePlaying, 0);

        fresh->flush (settings);
        // The reference gets the final values before activation and so has nothing to glide from.
        // This comes after the row's settings so that it wins where both set the same parameter.
        fresh->flush (allAtTheStart (changes));
        const auto expected = playFresh (*fresh, input, callStarts, {});

        reset->flush (settings);
        ASSERT_TRUE (reset->startProcessing (sampleRate, smallestBlock, largestBlock));
        // The second call runs from 700 to 3001, so the changes at 2991 arrive inside it.
        playInCalls (*reset, before, { 0, callLength }, changes);
        reset->reset();
        // With silent input, anything heard must be left over from the passage before the reset.
        EXPECT_TRUE (sameBits (playInCalls (*reset, silence, callStarts), silence)) << "silence after a reset";

        // Fills the plug-in with sound again, since the silent passage has just run through it.
        // The instance stays active throughout, which leaves reset() alone to clear what was
        // played.
        playInCalls (*reset, before, { 0 });
        reset->reset();
        EXPECT_TRUE (sameBits (playInCalls (*reset, input, callStarts), expected));
        reset->stopProcessing();
    }
}
