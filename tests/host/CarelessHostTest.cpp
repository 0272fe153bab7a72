// What hosts do against the rules (automation, modulators and scripts that
// send NaN, blocks longer than announced, views released late) must neither
// crash the host nor leave the pedal broken.

#include "HostFixture.h"
#include "Vst3ParameterChanges.h"
#include "support/LastBitDifferences.h"

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr ParamID rateId = 2626, phaserDepthId = 2548, chorusDepthId = 2145, colorId = 66825, bypassId = 0x62797073;
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;

struct NamedParameter
{
    const char* name;
    ParamID id;
};

// The rows the non-finite tests go through. The controller test also pairs its saved values with
// these rows by index, so both of its loops must run over this one table.
const NamedParameter allParameters[] {
    { "Rate", rateId }, { "Phaser Depth", phaserDepthId }, { "Chorus Depth", chorusDepthId },
    { "Color", colorId }, { "Bypass", bypassId },
};

// The parameters without steps, for the test that reads numbers from text. Color and Bypass stay
// out, as they have just two states (a stepCount of 1 in ComponentTest.cpp).
const NamedParameter continuousParameters[] {
    { "Rate", rateId }, { "Phaser Depth", phaserDepthId }, { "Chorus Depth", chorusDepthId },
};

struct NonFiniteValue
{
    const char* name;
    double value;
};

// NaN compares false with everything, so a clamp built on comparisons can let it through, while an
// infinity would be clamped to one end of the range. Each kind can do harm in its own way and gets
// its own row.
const NonFiniteValue nonFiniteValues[] {
    { "NaN", std::numeric_limits<double>::quiet_NaN() },
    { "+inf", std::numeric_limits<double>::infinity() },
    { "-inf", -std::numeric_limits<double>::infinity() },
};

using Channels = Vst3Plugin::Channels;

// Noise and a sawtooth, different on each channel and in each call.
Channels testSignal (int32 numSamples, uint32_t seed)
{
    Channels signal (numChannels, std::vector<float> ((size_t) numSamples));
    // The same seed gives the same samples, which lets two plug-ins be fed identical input. Seed 0
    // is fine too: it starts the generator at 1. The unsigned arithmetic wraps at 32 bits by
    // definition.
    uint32_t state = seed * 2654435761u + 1u;

    for (int channel = 0; channel < numChannels; ++channel)
        for (int32 i = 0; i < numSamples; ++i)
        {
            // The state runs on from one channel into the next instead of starting again, so the
            // second channel gets different noise.
            state = state * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, a number from 0 to 16777215. Taking away 8388608
            // and dividing by it gives noise from -1 to just under 1, and 24 bits still fit a
            // float exactly.
            const auto noise = (float) ((int32_t) (state >> 8) - (1 << 23)) / (float) (1 << 23);
            // Climbs by 3 hundredths a sample on the first channel and 4 on the second, and falls
            // back after reaching 2. The second one repeats after 50 samples, going from -1 to
            // 0.96.
            const auto saw = (float) ((i * (channel + 3)) % 200) / 100.0f - 1.0f;
            // The weights add up to 0.5, so the signal stays within half of full scale.
            signal[(size_t) channel][(size_t) i] = 0.2f * noise + 0.3f * saw;
        }

    return signal;
}

Channels silence (int32 numSamples)
{
    return Channels (numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
}

bool allFinite (const Channels& channels)
{
    return std::all_of (channels.begin(), channels.end(), [] (const auto& samples)
    {
        return std::all_of (samples.begin(), samples.end(), [] (float sample) { return std::isfinite (sample); });
    });
}

std::string textOf (const String128 text)
{
    return toUtf8 (text);
}
} // namespace

class CarelessHost : public HostFixture
{
protected:
    // Returns null if no plug-in could be made, so callers assert on the result. A failed start is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // the plug-in is handed back all the same.
    std::unique_ptr<Vst3Plugin> startedPlugin (int32 announcedBlockSize) const
    {
        auto plugin = createPlugin();

        if (plugin != nullptr)
            EXPECT_TRUE (plugin->startProcessing (sampleRate, announcedBlockSize));

        return plugin;
    }
};

// One value a host sends once at the start, and another that reaches the
// plug-in later as NaN or infinity in a parameter queue: the parameter keeps
// the first, in the sound and in the state, as if the second had not come.
TEST_F (CarelessHost, NonFiniteValueInAParameterQueueLeavesTheParameterAsItWas)
{
    // Block 0 sets the parameter, block 1 brings the bad value, and blocks 2 to 4 would show
    // damage that outlasts it, such as NaN caught in a feedback path. The offsets tried are the
    // first sample, one inside the block and the last, 255.
    constexpr int32 blockSize = 256;
    constexpr int numBlocks = 5, poisonedBlock = 1;
    constexpr ParamValue setting = 0.7;

    for (const auto& parameter : allParameters)
        for (const auto& nonFinite : nonFiniteValues)
            for (const int32 offset : { 0, 37, blockSize - 1 })
            {
                SCOPED_TRACE (std::string (parameter.name) + ", " + nonFinite.name + " at " + std::to_string (offset));
                // Two plug-ins get the same audio and the same valid change; the bad value is the
                // one thing that sets them apart, so a difference in the output comes from it.
                auto poisoned = startedPlugin (blockSize);
                auto reference = startedPlugin (blockSize);
                ASSERT_NE (poisoned, nullptr);
                ASSERT_NE (reference, nullptr);

                for (int block = 0; block < numBlocks; ++block)
                {
                    auto input = testSignal (blockSize, (uint32_t) block);
                    auto poisonedOutput = silence (blockSize), referenceOutput = silence (blockSize);
                    Vst3ParameterChanges changes, poisonedChanges;

                    if (block == 0)
                        changes.add (parameter.id, 0, setting);

                    // Copied before the bad value is added, so that the reference is not sent it.
                    // In block 1 the reference gets an empty list and the other plug-in a list
                    // with one point.
                    poisonedChanges = changes;

                    if (block == poisonedBlock)
                        poisonedChanges.add (parameter.id, offset, nonFinite.value);

                    ASSERT_EQ (poisoned->processBlock (input, poisonedOutput, blockSize, &poisonedChanges), kResultOk);
                    ASSERT_EQ (reference->processBlock (input, referenceOutput, blockSize, &changes), kResultOk);
                    // Checked apart from the comparison below, because NaN is unequal even to
                    // itself: the comparison would fail as well, but without saying why.
                    EXPECT_TRUE (allFinite (poisonedOutput)) << "block " << block;
                    // Equal to the last bit, with no tolerance, as both run the same code on the
                    // same input. The test stops at the first block that differs, since later ones
                    // would repeat the failure.
                    ASSERT_EQ (poisonedOutput, referenceOutput) << "block " << block;
                }

                // A bad value can be kept out of the sound and still be stored, which would bring
                // it back when the project is opened again.
                EXPECT_EQ (poisoned->saveComponentState(), reference->saveComponentState());

                // Started again, as a host does after a change of device.
                poisoned->stopProcessing();
                reference->stopProcessing();
                ASSERT_TRUE (poisoned->startProcessing (sampleRate, blockSize));
                ASSERT_TRUE (reference->startProcessing (sampleRate, blockSize));
                // Seed 5 was not used by blocks 0 to 4, so this is new audio.
                auto input = testSignal (blockSize, numBlocks);
                auto poisonedOutput = silence (blockSize), referenceOutput = silence (blockSize);
                // No parameter changes go in with this block: what comes out depends on the values
                // the plug-ins kept through the restart.
                poisoned->processBlock (input, poisonedOutput, blockSize);
                reference->processBlock (input, referenceOutput, blockSize);
                EXPECT_EQ (poisonedOutput, referenceOutput);
            }
}

TEST_F (CarelessHost, NonFiniteValueFromTheControllerLeavesEveryParameterAsItWas)
{
    for (const auto& parameter : allParameters)
        for (const auto& nonFinite : nonFiniteValues)
        {
            SCOPED_TRACE (std::string (parameter.name) + ", " + nonFinite.name);
            auto plugin = createPlugin();
            ASSERT_NE (plugin, nullptr);
            auto& controller = plugin->controller();
            controller.setParamNormalized (parameter.id, 0.25);

            // Read back instead of taken to be 0.25, because a two-state parameter may settle on
            // one of its ends. The other parameters are recorded too, as they must not move
            // either.
            std::vector<ParamValue> before;
            for (const auto& each : allParameters)
                before.push_back (controller.getParamNormalized (each.id));
            const auto stateBefore = plugin->saveComponentState();

            controller.setParamNormalized (parameter.id, nonFinite.value);

            // This catches a stored NaN as well, since NaN equals no earlier value.
            for (size_t i = 0; i < std::size (allParameters); ++i)
                EXPECT_EQ (controller.getParamNormalized (allParameters[i].id), before[i]) << allParameters[i].name;

            EXPECT_EQ (plugin->saveComponentState(), stateBefore);
        }
}

TEST_F (CarelessHost, TextThatIsNoNumberIsRefused)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& controller = plugin->controller();

    for (const auto& parameter : continuousParameters)
    {
        SCOPED_TRACE (parameter.name);

        // The words for NaN and infinity are accepted as numbers by the C library's parser, and
        // 1e400 is too large for a double and may turn into infinity. The last two hold no number
        // at all.
        for (const auto* text : { "nan", "NaN", "inf", "-inf", "1e400", "abc", "" })
        {
            // Filled with zeros first, since the copy leaves out the terminator: the zeros after
            // the text end it.
            String128 utf16 {};
            std::copy (text, text + std::char_traits<char>::length (text), utf16);
            // A refused text must leave the caller's value alone, so it starts at a number to
            // compare with afterwards.
            ParamValue value = 0.5;
            EXPECT_EQ (controller.getParamValueByString (parameter.id, utf16, value), kResultFalse) << text;
            EXPECT_EQ (value, 0.5) << text;
        }

        // A number is still read, with or without the unit after it.
        for (const auto* text : { "0.35", "0.35 Hz" })
        {
            String128 utf16 {};
            std::copy (text, text + std::char_traits<char>::length (text), utf16);
            // Starts outside the range from 0 to 1, so a call that reports success without writing
            // a value fails the check below.
            ParamValue value = -1.0;
            ASSERT_EQ (controller.getParamValueByString (parameter.id, utf16, value), kResultOk) << text;
            EXPECT_GE (value, 0.0);
            EXPECT_LE (value, 1.0);
        }
    }

    // The other direction, from value to text, for the two-state parameters as well. If the call
    // succeeds, the failure message shows the text it gave.
    for (const auto& parameter : allParameters)
        for (const auto& nonFinite : nonFiniteValues)
        {
            String128 text {};
            EXPECT_EQ (controller.getParamStringByValue (parameter.id, nonFinite.value, text), kResultFalse)
                << parameter.name << ", " << nonFinite.name << ": " << textOf (text);
        }
}

// A host that announced blocks of one size and plays longer ones sounds as a
// host that announced the same size and played the same audio in pieces of
// it, each piece with the parameter changes whose offsets fall within it.
TEST_F (CarelessHost, BlockLongerThanAnnouncedSoundsAsTheSameAudioPlayedInAnnouncedPieces)
{
    constexpr int numBlocks = 3;

    // Both played lengths are multiples of the announced sizes, so the pieces are all full: 1024
    // makes 16 pieces of 64, and 4096 makes 8 of 512. A size that does not divide them would send
    // the last piece past the end of the buffers.
    for (const int32 announced : { 64, 256, 512 })
        for (const int32 played : { 1024, 4096 })
        {
            SCOPED_TRACE ("announced " + std::to_string (announced) + ", played " + std::to_string (played));
            auto longBlocks = startedPlugin (announced);
            auto pieces = startedPlugin (announced);
            ASSERT_NE (longBlocks, nullptr);
            ASSERT_NE (pieces, nullptr);

            for (int block = 0; block < numBlocks; ++block)
            {
                Vst3ParameterChanges changes;
                // The values move from block to block: Phaser Depth takes 0.2, 0.5 and 0.8, Rate
                // 0.9, 0.7 and 0.5, and Color goes on, off and on. The offsets cover the first and
                // last sample and two places off the piece borders. For 1024 samples Rate changes
                // at 307, which with pieces of 64 belongs to the one that starts at 256, 51
                // samples in.
                changes.add (phaserDepthId, 0, 0.2 + 0.3 * block);
                changes.add (rateId, played * 3 / 10, 0.9 - 0.2 * block);
                changes.add (colorId, played * 7 / 10, block % 2 == 0 ? 1.0 : 0.0);
                changes.add (chorusDepthId, played - 1, 0.5);

                auto input = testSignal (played, (uint32_t) block);
                auto longOutput = silence (played), piecesOutput = silence (played);
                ASSERT_EQ (longBlocks->processBlock (input, longOutput, played, &changes), kResultOk);

                for (int32 start = 0; start < played; start += announced)
                {
                    auto inPiece = changes.piece (start, announced);
                    // Both buffers have the full length and start says where the piece lies in
                    // them, so piecesOutput fills up piece by piece and can be compared as a
                    // whole.
                    ASSERT_EQ (pieces->processBlock (input, piecesOutput, announced, &inPiece, start), kResultOk);
                }

                EXPECT_TRUE (allFinite (longOutput)) << "block " << block;
                // Two plug-ins that passed their input straight through would agree with each
                // other too; this rules that out.
                EXPECT_NE (longOutput, input) << "block " << block;
                ASSERT_EQ (longOutput, piecesOutput) << "block " << block;
            }

            EXPECT_EQ (longBlocks->saveComponentState(), pieces->saveComponentState());
        }
}

// The same host, had it announced the long blocks it plays, would hear the
// same but for rare last-bit differences: where the chorus line wraps, which
// follows the announced size, leaves no other trace in the sound. The
// settings are set before playback, as a host restoring a project does (a
// change during playback ramps in steps that follow the blocks played).
TEST_F (CarelessHost, BlockLongerThanAnnouncedSoundsAsFromAHostThatAnnouncedIt)
{
    constexpr int numBlocks = 3;
    const std::pair<ParamID, ParamValue> settings[] {
        { rateId, 0.7 }, { phaserDepthId, 0.6 }, { chorusDepthId, 0.8 }, { colorId, 1.0 },
    };

    const auto playingWithTheSettings = [&] (int32 announcedBlockSize)
    {
        auto plugin = createPlugin();
        if (plugin == nullptr)
            return plugin;

        for (const auto& [id, value] : settings)
            plugin->controller().setParamNormalized (id, value);

        EXPECT_TRUE (plugin->startProcessing (sampleRate, announcedBlockSize));
        return plugin;
    };

    for (const int32 announced : { 64, 256, 512 })
        for (const int32 played : { 1024, 4096 })
        {
            SCOPED_TRACE ("announced " + std::to_string (announced) + ", played " + std::to_string (played));
            auto longBlocks = playingWithTheSettings (announced);
            auto announcedLong = playingWithTheSettings (played);
            ASSERT_NE (longBlocks, nullptr);
            ASSERT_NE (announcedLong, nullptr);

            LastBits::Differences differences;

            for (int block = 0; block < numBlocks; ++block)
            {
                auto input = testSignal (played, (uint32_t) block);
                auto longOutput = silence (played), expected = silence (played);
                ASSERT_EQ (longBlocks->processBlock (input, longOutput, played), kResultOk);
                ASSERT_EQ (announcedLong->processBlock (input, expected, played), kResultOk);

                EXPECT_NE (longOutput, input) << "block " << block;
                LastBits::addDifferences (differences, expected, longOutput);
            }

            EXPECT_TRUE (differences.withinBounds())
                << differences.count << " of " << differences.compared << " samples differ, by up to " << differences.largest;
        }
}

// With no block size announced, or one larger than the plug-in runs with,
// nothing is prepared to play: the output is silence, whatever the host sends.
TEST_F (CarelessHost, BlockThePluginIsNotPreparedForIsSilentAndANegativeOneIsRefused)
{
    constexpr int32 played = 64;
    constexpr int32 largestBlockSize = 1 << 24;
    auto input = testSignal (played, 1);

    for (const int32 announced : { 0, largestBlockSize + 1 })
    {
        SCOPED_TRACE ("announced " + std::to_string (announced));
        auto plugin = startedPlugin (announced);
        ASSERT_NE (plugin, nullptr);
        // Filled with other noise beforehand, so silence afterwards must have been written by the
        // plug-in and cannot be what the buffer held.
        auto output = testSignal (played, 2);
        ASSERT_EQ (plugin->processBlock (input, output, played), kResultOk);
        EXPECT_EQ (output, silence (played));
    }

    // This one is prepared for 64 samples, so the refusal below comes from the negative count and
    // not from a lack of preparation.
    auto plugin = startedPlugin (played);
    ASSERT_NE (plugin, nullptr);
    auto output = testSignal (played, 2);
    const auto untouched = output;
    EXPECT_NE (plugin->processBlock (input, output, -1), kResultOk);
    EXPECT_EQ (output, untouched);
}

// The SDK asks hosts to release views before they terminate the plug-in;
// some do it afterwards, with the plug-in released too or not yet.
TEST_F (CarelessHost, ViewReleasedAfterThePluginIsTerminated)
{
    for (const bool pluginReleasedFirst : { false, true })
    {
        SCOPED_TRACE (pluginReleasedFirst ? "plug-in terminated and released" : "plug-in terminated");
        auto plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        // The caller owns the reference it gets here and gives it back with release() below, after
        // the objects the view was made from have been terminated.
        auto* view = plugin->controller().createView (ViewType::kEditor);
        ASSERT_NE (view, nullptr);

        plugin->controller().terminate();
        plugin->component().terminate();

        if (pluginReleasedFirst)
            plugin.reset();

        // Nothing is checked after this: the test passes if the release does not crash. Where the
        // plug-in went first, the pointer is already null and the reset below does nothing.
        view->release();
        plugin.reset();
    }
}
