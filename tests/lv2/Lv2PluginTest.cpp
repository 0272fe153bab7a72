// The LV2 plug-in as LV2 hosts see it: its ports, the state extension, its
// presets, the enabled port and the runs a host makes.

#include "Lv2TestInstance.h"

#include "presets/FactoryPresets.h"
#include "support/AllocationCounter.h"
#include "support/ParameterHelpers.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockLength = 512;
constexpr int numFrames = 12000;

using PortSettings = PedalSettings;

// Far from every default, with Color on.
constexpr PortSettings moved { 3.1f, 900.0f, 0.017f, 1.0f };

// The processor itself, as a host plays it in blocks of the prepared size.
StereoSignal processInBlocks (VortellineAudioProcessor& processor, const StereoSignal& input)
{
    auto output = input;
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input[0].size(); start += maxBlockLength)
    {
        const auto length = std::min ((size_t) maxBlockLength, input[0].size() - start);
        float* channels[] { output[0].data() + start, output[1].data() + start };
        juce::AudioBuffer<float> block (channels, 2, (int) length);
        processor.processBlock (block, midi);
    }

    return output;
}

void setPorts (Lv2TestInstance& instance, const PortSettings& settings)
{
    instance.setControl ("RT", settings.rate);
    instance.setControl ("PD", settings.phaserDepth);
    instance.setControl ("CD", settings.chorusDepth);
    instance.setControl ("CLR", settings.color);
}

struct StateDeleter
{
    void operator() (LilvState* state) const noexcept { lilv_state_free (state); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

class Lv2Plugin : public ::testing::Test
{
protected:
    Lv2TestHost host { VORTELLINE_LV2_BUNDLE_PATH, VORTELLINE_LV2_URI };
    const StereoSignal input = testSignal (numFrames, sampleRate);

    StereoSignal processWith (const PortSettings& settings)
    {
        Lv2TestInstance instance (host, sampleRate, maxBlockLength);
        setPorts (instance, settings);
        return instance.process (input, maxBlockLength);
    }

    // The state a host saves of an instance that played with the settings.
    State stateSavedWith (const PortSettings& settings)
    {
        Lv2TestInstance saved (host, sampleRate, maxBlockLength);
        setPorts (saved, settings);
        saved.process (input, maxBlockLength);
        return State { saved.saveState() };
    }
};

} // namespace

TEST_F (Lv2Plugin, PublishesEachParameterAsAControlPortWithItsUnit)
{
    struct Case { const char* symbol; const char* unit; bool toggled; };
    const Case cases[] {
        { "RT", LV2_UNITS__hz, false },
        { "PD", LV2_UNITS__hz, false },
        { "CD", LV2_UNITS__s, false },
        { "CLR", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        ASSERT_NE (host.port (c.symbol), nullptr);
        EXPECT_EQ (host.portProperty (c.symbol, LV2_UNITS__unit), c.unit);
        EXPECT_EQ (host.portHasProperty (c.symbol, LV2_CORE__toggled), c.toggled);
    }

    EXPECT_EQ (host.portProperty ("enabled", LV2_CORE__designation), LV2_CORE__enabled);
}

TEST_F (Lv2Plugin, StateSavedAndRestoredAsHostsDoGivesTheSameOutput)
{
    const auto state = stateSavedWith (moved);
    ASSERT_NE (state, nullptr);
    EXPECT_GT (lilv_state_get_num_properties (state.get()), 0u) << "the plug-in stored nothing of its own";

    Lv2TestInstance restored (host, sampleRate, maxBlockLength);
    restored.restoreState (state.get());
    EXPECT_EQ (restored.control ("CD"), moved.chorusDepth);

    const auto output = restored.process (input, maxBlockLength);
    EXPECT_EQ (output, processWith (moved));
    EXPECT_NE (output, processWith ({ 0.09f, 2000.0f, 0.005f, 0.0f }));
}

// The plug-in's own part of the state carries the settings by itself: a host
// that restores it into a running instance, and leaves the ports alone, gets
// the settings as if it had set the ports.
TEST_F (Lv2Plugin, ThePluginsOwnStateRestoresTheSettingsWithoutThePorts)
{
    const auto state = stateSavedWith (moved);

    Lv2TestInstance restored (host, sampleRate, maxBlockLength), portsSet (host, sampleRate, maxBlockLength);
    restored.process (input, maxBlockLength);
    portsSet.process (input, maxBlockLength);

    restored.restoreState (state.get(), Lv2TestInstance::PortValues::leftAlone);
    setPorts (portsSet, moved);

    EXPECT_EQ (restored.process (input, maxBlockLength), portsSet.process (input, maxBlockLength));
}

// A host reloading a session restores the state before the first run, and
// some leave the ports at their defaults: the restored settings stay, and a
// port the host writes afterwards is taken as usual.
TEST_F (Lv2Plugin, AStateRestoredBeforeTheFirstRunIsNotUndoneByPortsLeftAtTheirDefaults)
{
    const auto state = stateSavedWith (moved);

    Lv2TestInstance reloaded (host, sampleRate, maxBlockLength), reference (host, sampleRate, maxBlockLength);
    reloaded.restoreState (state.get(), Lv2TestInstance::PortValues::leftAlone);
    setPorts (reference, moved);
    EXPECT_EQ (reloaded.process (input, maxBlockLength), reference.process (input, maxBlockLength));

    reloaded.setControl ("RT", 0.4f);
    reference.setControl ("RT", 0.4f);
    EXPECT_EQ (reloaded.process (input, maxBlockLength), reference.process (input, maxBlockLength));
}

TEST_F (Lv2Plugin, EachPresetSetsThePortsToTheTablesValues)
{
    const auto presets = host.presetUrisByLabel();
    EXPECT_EQ (presets.size(), FactoryPresets::all().size());

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto found = presets.find (preset.name);
        ASSERT_NE (found, presets.end());

        const State state { lilv_state_new_from_world (host.world(), host.uridMap(), host.uriNode (found->second).get()) };
        ASSERT_NE (state, nullptr);

        Lv2TestInstance instance (host, sampleRate, maxBlockLength);
        instance.restoreState (state.get());
        const PortSettings table { preset.rateHz, preset.phaserDepthHz, preset.chorusDepthSeconds, preset.color ? 1.0f : 0.0f };
        EXPECT_EQ (instance.control ("RT"), table.rate);
        EXPECT_EQ (instance.control ("PD"), table.phaserDepth);
        EXPECT_EQ (instance.control ("CD"), table.chorusDepth);
        EXPECT_EQ (instance.control ("CLR"), table.color);

        EXPECT_EQ (instance.process (input, maxBlockLength), processWith (table));
    }
}

TEST_F (Lv2Plugin, TheEnabledPortBypassesAndEngagesThePedal)
{
    Lv2TestInstance instance (host, sampleRate, maxBlockLength);
    setPorts (instance, moved);

    struct Step { float enabled; bool passesInput; };
    const Step steps[] { { 1.0f, false }, { 0.0f, true }, { 1.0f, false } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("enabled " + std::to_string (step.enabled));
        instance.setControl ("enabled", step.enabled);
        EXPECT_EQ (instance.process (input, maxBlockLength) == input, step.passesInput);
    }
}

TEST_F (Lv2Plugin, AnInstanceAtASampleRateThePluginCannotRunStaysSilent)
{
    for (const auto rate : { 0.5, 4.0e6 })
    {
        SCOPED_TRACE (rate);
        Lv2TestInstance instance (host, rate, maxBlockLength);
        ASSERT_TRUE (instance.isValid());
        setPorts (instance, moved);

        const auto output = instance.process (input, maxBlockLength);

        for (const auto& channel : output)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float sample) { return sample == 0.0f; }));
    }
}

// Runs longer than the announced maximum (hosts that promise no bound may
// make them) are played as consecutive blocks of the prepared size: a run
// of four such blocks sounds like the four blocks run one by one.
TEST_F (Lv2Plugin, ARunLongerThanThePreparedBlockIsPlayedAsConsecutiveBlocks)
{
    constexpr int prepared = 256;
    Lv2TestInstance longRuns (host, sampleRate, prepared), preparedRuns (host, sampleRate, prepared);
    setPorts (longRuns, moved);
    setPorts (preparedRuns, moved);

    EXPECT_EQ (longRuns.process (input, 4 * prepared), preparedRuns.process (input, prepared));
}

// A host may state any maximum block length an atom holds, beyond what an
// int holds too: the plug-in prepares for the longest block it supports
// (the delay line's length, and with it the output's last bits, follow the
// prepared length) and plays as an instance stated that length does.
TEST_F (Lv2Plugin, AnyStatedMaximumBlockLengthPrepares)
{
    constexpr int64_t longestPrepared = 1 << 16;
    Lv2TestInstance longest (host, sampleRate, longestPrepared);
    setPorts (longest, moved);
    const auto expected = longest.process (input, 300);
    ASSERT_NE (expected, input);

    for (const int64_t stated : { (int64_t (1) << 24) + 1, int64_t (1) << 31, std::numeric_limits<int64_t>::max(), int64_t (1) << 32 })
    {
        SCOPED_TRACE (stated);
        Lv2TestInstance instance (host, sampleRate, stated);
        ASSERT_TRUE (instance.isValid());
        setPorts (instance, moved);
        EXPECT_EQ (instance.process (input, 300), expected);
    }
}

// The simplest hosts offer no feature at all and leave the atom ports
// unconnected; the plug-in then prepares for blocks of 4096.
TEST_F (Lv2Plugin, RunsInAHostThatOffersNoFeature)
{
    Lv2TestInstance bare (host, sampleRate, 0, Lv2TestInstance::Features::none);
    ASSERT_TRUE (bare.isValid());
    Lv2TestInstance usual (host, sampleRate, 4096);
    setPorts (bare, moved);
    setPorts (usual, moved);

    const auto output = bare.process (input, 300);
    EXPECT_EQ (output, usual.process (input, 300));
    EXPECT_NE (output, input);
}

// A host, a modulator or a script may write NaN or infinity to a control
// port: the parameter, and the footswitch, keep what they had.
TEST_F (Lv2Plugin, NonFinitePortValueLeavesTheParameterAsItWas)
{
    const auto half = numFrames / 2;
    StereoSignal firstHalf, secondHalf;

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        firstHalf[channel].assign (input[channel].begin(), input[channel].begin() + half);
        secondHalf[channel].assign (input[channel].begin() + half, input[channel].end());
    }

    Lv2TestInstance reference (host, sampleRate, maxBlockLength);
    setPorts (reference, moved);
    const auto expectedFirst = reference.process (firstHalf, maxBlockLength);
    const auto expectedSecond = reference.process (secondHalf, maxBlockLength);

    for (const auto* symbol : { "RT", "PD", "CD", "CLR", "enabled" })
        for (const auto nonFinite : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (std::string (symbol) + " " + std::to_string (nonFinite));
            Lv2TestInstance instance (host, sampleRate, maxBlockLength);
            setPorts (instance, moved);
            ASSERT_EQ (instance.process (firstHalf, maxBlockLength), expectedFirst);

            instance.setControl (symbol, nonFinite);
            EXPECT_EQ (instance.process (secondHalf, maxBlockLength), expectedSecond);
        }
}

// The values a host sets before the first run after activating (lv2apply's
// -c, Audacity's settings) are the ones the pedal starts with, as the
// processor plays settings it had when it was prepared (a VST3 host's
// restored project): no glide from the defaults, nor from what it played
// before it was stopped.
TEST_F (Lv2Plugin, ThePortsValuesAtTheFirstRunAfterActivatingTakeEffectAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    const PortSettings starts[] { moved, { 0.4f, 1500.0f, 0.009f, 0.0f } };
    Lv2TestInstance instance (host, sampleRate, maxBlockLength);
    VortellineAudioProcessor processor;

    for (const auto& start : starts)
    {
        SCOPED_TRACE (start.rate);
        instance.deactivate();
        instance.activate();
        setPorts (instance, start);

        processor.releaseResources();
        setSettings (processor, start);
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
        processor.prepareToPlay (sampleRate, maxBlockLength);

        EXPECT_EQ (instance.process (input, maxBlockLength), processInBlocks (processor, input));
    }
}

// A state restored while playing (a preset the user picks) and a value the
// host's automation writes to a port before the next run: the port wins,
// the state keeps the rest.
TEST_F (Lv2Plugin, APortWrittenAfterARestoredStateWinsOverTheState)
{
    constexpr float automatedRate = 0.4f;
    const State movedState = stateSavedWith (moved);
    const State movedWithAutomatedRate = stateSavedWith ({ automatedRate, moved.phaserDepth, moved.chorusDepth, moved.color });

    Lv2TestInstance automated (host, sampleRate, maxBlockLength), reference (host, sampleRate, maxBlockLength);
    automated.process (input, maxBlockLength);
    reference.process (input, maxBlockLength);

    automated.restoreState (movedState.get(), Lv2TestInstance::PortValues::leftAlone);
    automated.setControl ("RT", automatedRate);
    reference.restoreState (movedWithAutomatedRate.get(), Lv2TestInstance::PortValues::leftAlone);

    EXPECT_EQ (automated.process (input, maxBlockLength), reference.process (input, maxBlockLength));
}

// A run allocates nothing, whatever the host does between runs: new values,
// values that are no number, the footswitch, runs of any length, longer
// than prepared too.
TEST_F (Lv2Plugin, ARunAllocatesNothing)
{
    if (! AllocationCounter::countsMalloc())
        GTEST_SKIP() << "allocations cannot be counted under this sanitizer";

    Lv2TestInstance instance (host, sampleRate, maxBlockLength);
    setPorts (instance, moved);
    instance.process (input, maxBlockLength);

    struct Step { const char* symbol; float value; int runLength; };
    const Step steps[] { { "RT", 0.4f, 37 },        { "CLR", 0.0f, 1 },
                         { "CD", std::numeric_limits<float>::quiet_NaN(), maxBlockLength },
                         { "enabled", 0.0f, 300 },  { "enabled", 1.0f, 3 * maxBlockLength + 5 } };

    for (const auto& step : steps)
    {
        instance.setControl (step.symbol, step.value);
        instance.process (input, step.runLength);
    }

    EXPECT_EQ (instance.allocationsInRuns(), 0u);
}
