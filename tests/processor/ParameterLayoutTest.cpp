/*
 * Pins down what the processor publishes to a host: parameter IDs, names, order, ranges, defaults
 * and snapping, then its fixed answers about name, programs and buses. Hosts store sessions and
 * automation against such values, so a change here can alter how existing projects load. The
 * layout tables spell IDs and numbers out as literals, so an edit to the parameter definitions
 * fails the test instead of moving both sides together. The helpers find a parameter by ID and
 * read or write it in plain units.
 */
#include "processor/ParameterIds.h"
#include "support/ParameterHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct FloatParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

// A skew of 1 is a linear range, while 0.3 stretches the slow end of the rate. The colour switch
// has no row because it is a bool parameter with a test of its own.
const FloatParameterRow floatParameters[] {
    { "RT", "Rate", 0.05f, 8.0f, 0.000001f, 0.3f, 0.09f },
    { "PD", "Phaser Depth", 0.0f, 2000.0f, 1.0f, 1.0f, 2000.0f },
    { "CD", "Chorus Depth", 0.0f, 0.04f, 0.00001f, 1.0f, 0.005f },
};
} // namespace

TEST (ParameterLayout, PublishesFourParametersInHostOrder)
{
    VortellineAudioProcessor processor;
    const auto& list = processor.getParameters();

    ASSERT_EQ (list.size(), 4);
    const char* expectedIds[] { "RT", "PD", "CD", "CLR" };
    const char* expectedNames[] { "Rate", "Phaser Depth", "Chorus Depth", "Color" };

    for (int i = 0; i < 4; ++i)
    {
        // The list holds base-class pointers, which do not offer the parameter ID, so the cast is
        // needed.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expectedIds[i]);
        // The argument is the longest name the caller accepts; 100 leaves room for the 12
        // characters of "Chorus Depth", so nothing is cut.
        EXPECT_EQ (ranged->getName (100), expectedNames[i]);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getLabel(), "");
    }
}

TEST (ParameterLayout, FloatRangesAndDefaultsAreExact)
{
    VortellineAudioProcessor processor;

    for (const auto& row : floatParameters)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (&parameterOf (processor, row.id));
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();

        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);
        EXPECT_EQ (parameter->get(), row.defaultValue);
        // The host gets the default normalised, so it goes through the skew and back. That
        // rounding needs a tolerance of a few float steps, while the plain value above must match
        // exactly.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue()), row.defaultValue);
    }
}

TEST (ParameterLayout, ColorIsAnOffByDefaultSwitch)
{
    VortellineAudioProcessor processor;
    auto* color = dynamic_cast<juce::AudioParameterBool*> (&parameterOf (processor, colorParamId));
    ASSERT_NE (color, nullptr);
    // The bool class keeps these overrides private; through the base class, as a host calls them,
    // they are public.
    const juce::AudioProcessorParameter& asHostSeesIt = *color;

    EXPECT_FALSE (color->get());
    EXPECT_EQ (asHostSeesIt.getDefaultValue(), 0.0f);
    EXPECT_EQ (asHostSeesIt.getNumSteps(), 2);
    EXPECT_TRUE (asHostSeesIt.isDiscrete());
}

TEST (ParameterLayout, ValuesAreClampedAndSnappedToTheirGrid)
{
    struct Case { const char* id; float requested; float expected; float tolerance; };
    // A tolerance of 0 demands an exact match. The last row is 1234.4 steps of 0.00001, which
    // snaps to 1234 steps or 0.01234, a product that float arithmetic may miss slightly.
    const Case cases[] {
        { "RT", 0.01f, 0.05f, 0.0f },
        { "RT", 9.0f, 8.0f, 0.0f },
        { "PD", -5.0f, 0.0f, 0.0f },
        { "PD", 2500.0f, 2000.0f, 0.0f },
        { "PD", 1234.4f, 1234.0f, 0.0f },
        { "PD", 1234.6f, 1235.0f, 0.0f },
        { "CD", 0.05f, 0.04f, 0.0f },
        { "CD", -1.0f, 0.0f, 0.0f },
        { "CD", 0.012344f, 0.01234f, 1.0e-8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.requested, 7));
        VortellineAudioProcessor processor;
        setPlainValue (processor, c.id, c.requested);
        EXPECT_NEAR (plainValueOf (processor, c.id), c.expected, c.tolerance);
    }
}

// The rate's skewed normalised form is too coarse to say which of two
// neighbouring grid points a value lands on, but it must land on one.
TEST (ParameterLayout, RateSnapsToItsMicrohertzGrid)
{
    constexpr double rateStart = 0.05, rateStep = 0.000001;

    for (const auto requested : { 1.2345674f, 0.0712343f, 1.9876543f })
    {
        SCOPED_TRACE (juce::String (requested, 7));
        VortellineAudioProcessor processor;
        setPlainValue (processor, rateParamId, requested);
        const auto rate = plainValueOf (processor, rateParamId);
        // Distance from the range start in grid steps, which is close to a whole number on the
        // grid: 1.234567 gives 1184567.
        const auto steps = ((double) rate - rateStart) / rateStep;

        // Between 1 and 2 a float is off by up to 0.06 of a step, which fits into 0.1. From 2 Hz
        // upwards the error doubles and this tolerance would be too tight.
        EXPECT_NEAR (steps, std::round (steps), 0.1);
        // Half a step for the snapping plus one step for landing on the neighbour.
        EXPECT_NEAR (rate, requested, 1.5 * rateStep);
    }
}

TEST (ParameterLayout, RateSkewGivesSlowRatesMoreTravel)
{
    VortellineAudioProcessor processor;
    const auto& rate = parameterOf (processor, rateParamId);
    // Normalising raises the linear proportion to the skew: 0.04 / 7.95 is about 0.00503, and to
    // the power 0.3 that is about 0.2044.
    const auto expectedDefault = std::pow ((0.09f - 0.05f) / 7.95f, 0.3f);

    EXPECT_NEAR (rate.getDefaultValue(), expectedDefault, 1.0e-6f);
    EXPECT_NEAR (rate.getDefaultValue(), 0.2044f, 1.0e-4f);
    // The middle of the travel is 0.5 to the power 1 / 0.3, about 0.099 of the range, so roughly
    // 0.84 Hz.
    EXPECT_LT (rate.convertFrom0to1 (0.5f), 1.0f);
}

TEST (ProcessorIdentity, FixedAnswers)
{
    VortellineAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Vortelline");
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorIdentity, OneNamedProgramThatCannotChange)
{
    VortellineAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // Program 3 does not exist and the only name is fixed, so both calls must leave the answers as
    // they were.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (ProcessorIdentity, DefaultBusesAreStereoInAndOut)
{
    VortellineAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}
