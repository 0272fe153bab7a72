/*
 * Checks the parameters as a host sees them: what the plug-in publishes, how texts become values
 * and back, and what flushed events do. expectedParameters is the reference for ids, ranges,
 * defaults and flags, while the text tests load the VST3 beside the CLAP and take its answers as
 * the reference. Values are set through flush() without processing being started, and read back
 * through value().
 */
#include "ClapFixture.h"
#include "Vst3Texts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
constexpr clap_param_info_flags automatable = CLAP_PARAM_IS_AUTOMATABLE;
constexpr clap_param_info_flags stepped = CLAP_PARAM_IS_STEPPED;

// The range and default are plain values, such as 2000 for Phaser Depth, not the VST3's normalised
// 0 to 1.
struct ParameterRow
{
    clap_id id;
    const char* name;
    double min, max, defaultValue;
    clap_param_info_flags flags;
};

// In the order hosts list them; the ids are the VST3's, which projects
// store, so they never change.
const ParameterRow expectedParameters[] {
    { 2626, "Rate", 0.05, 8.0, 0.09, automatable },
    { 2548, "Phaser Depth", 0.0, 2000.0, 2000.0, automatable },
    { 2145, "Chorus Depth", 0.0, 0.04, 0.005, automatable },
    { 66825, "Color", 0.0, 1.0, 0.0, automatable | stepped },
    { 0x62797073, "Bypass", 0.0, 1.0, 0.0, automatable | stepped | CLAP_PARAM_IS_BYPASS },
};

// A value read back is the one set, to a float's precision over the range:
// the plug-in keeps its settings, and the ends and defaults of their
// ranges, as floats.
constexpr double floatPrecision = 1.0e-6;

double toleranceFor (const ParameterRow& row)
{
    return (row.max - row.min) * floatPrecision;
}

// Throws on an unknown name, so a misspelt table entry fails its test instead of being compared
// with a wrong row. The reference points into the static table and stays valid.
const ParameterRow& rowNamed (const std::string& name)
{
    for (const auto& row : expectedParameters)
        if (name == row.name)
            return row;

    throw std::invalid_argument ("no parameter " + name);
}

struct TextRow
{
    const char* parameter;
    const char* text;
};
} // namespace

using ClapParameters = ClapFixture;

TEST_F (ClapParameters, PublishesTheFourControlsAndTheBypassWithTheirRangesDefaultsAndFlags)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->params(), nullptr);
    const auto infos = plugin->parameterInfos();
    // The count is checked as the plug-in reports it and as the list was gathered. The loop below
    // indexes the table by the list's positions, so a difference in length must end the test
    // first.
    ASSERT_EQ (plugin->params()->count (&plugin->plugin()), std::size (expectedParameters));
    ASSERT_EQ (infos.size(), std::size (expectedParameters));

    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        SCOPED_TRACE (expected.name);
        EXPECT_EQ (infos[i].id, expected.id);
        EXPECT_STREQ (infos[i].name, expected.name);
        EXPECT_STREQ (infos[i].module, "");
        // Compared as floats, because a float widened to double is not the double of the same
        // decimal: 0.05 differs between the two.
        EXPECT_FLOAT_EQ ((float) infos[i].min_value, (float) expected.min);
        EXPECT_FLOAT_EQ ((float) infos[i].max_value, (float) expected.max);
        EXPECT_FLOAT_EQ ((float) infos[i].default_value, (float) expected.defaultValue);
        EXPECT_EQ (infos[i].flags, expected.flags);
        // A value that cannot be read becomes NAN, which is near no number, so the check fails.
        EXPECT_NEAR (plugin->value (infos[i].id).value_or (NAN), expected.defaultValue, toleranceFor (expected));
    }

    clap_param_info_t beyond {};
    // Indices start at 0, so the list's length is the first index beyond it. The id asked for
    // below is none of the table's.
    EXPECT_FALSE (plugin->params()->get_info (&plugin->plugin(), (uint32_t) infos.size(), &beyond));
    double value = 0.0;
    EXPECT_FALSE (plugin->params()->get_value (&plugin->plugin(), 12345, &value));
}

// Each text read by both formats: the CLAP plug-in takes what the VST3
// takes, and shows the setting it reads as the VST3 shows its own.
TEST_F (ClapParameters, TextsReadAndShowAsTheVst3ReadsAndShowsThem)
{
    // Besides the ends and values between, the rows hold texts out of range, such as 99 and -1 for
    // a Rate of 0.05 to 8, an exponent, spaces and words. No result is written here: whatever the
    // VST3 answers, a value or a refusal, is what the CLAP must answer.
    const TextRow rows[] {
        { "Rate", "0.05" }, { "Rate", "0.09" }, { "Rate", "1" }, { "Rate", "2.5" }, { "Rate", "7.99" }, { "Rate", "8" },
        { "Rate", "99" }, { "Rate", "-1" }, { "Rate", "1e0" }, { "Rate", " 3 " },
        { "Phaser Depth", "0" }, { "Phaser Depth", "1300" }, { "Phaser Depth", "1999.6" }, { "Phaser Depth", "2000" },
        { "Phaser Depth", "3000" },
        { "Chorus Depth", "0" }, { "Chorus Depth", "0.00049" }, { "Chorus Depth", "0.012" }, { "Chorus Depth", "0.04" },
        { "Chorus Depth", "1" },
        { "Color", "0" }, { "Color", "1" }, { "Color", "0.5" }, { "Color", "On" }, { "Color", "Off" }, { "Color", "banana" },
        { "Bypass", "0" }, { "Bypass", "1" }, { "Bypass", "On" }, { "Bypass", "Off" }, { "Bypass", "" },
    };

    auto plugin = createPlugin();
    auto vst3 = createVst3Plugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (vst3, nullptr);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.parameter) + " \"" + row.text + "\"");
        const auto vst3Id = vst3ParameterId (*vst3, row.parameter);
        const auto clapId = plugin->parameterId (row.parameter);
        ASSERT_TRUE (vst3Id && clapId);

        const auto normalised = vst3ValueForText (*vst3, *vst3Id, row.text);
        const auto plain = plugin->textToValue (*clapId, row.text);
        // Both take the text or both refuse it. After a shared refusal there is nothing left to
        // compare.
        ASSERT_EQ (plain.has_value(), normalised.has_value());

        if (normalised)
        {
            // The CLAP's value is plain and the VST3's normalised, so the numbers cannot be
            // compared directly. Each format turns its own back into text, and the texts must
            // match.
            EXPECT_EQ (plugin->valueToText (*clapId, *plain).value_or ("(refused)"), vst3Text (*vst3, *vst3Id, *normalised));
        }
    }
}

TEST_F (ClapParameters, TheEndsAndTheDefaultShowAsTheVst3ShowsThem)
{
    auto plugin = createPlugin();
    auto vst3 = createVst3Plugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (vst3, nullptr);
    const auto vst3Infos = vst3->parameterInfos();

    for (const auto& row : expectedParameters)
    {
        SCOPED_TRACE (row.name);
        const auto vst3Id = vst3ParameterId (*vst3, row.name);
        const auto id = plugin->parameterId (row.name);
        ASSERT_TRUE (vst3Id && id);
        const auto vst3Info = std::find_if (vst3Infos.begin(), vst3Infos.end(), [&] (const auto& info) { return info.id == *vst3Id; });

        // The plain ends correspond to normalised 0 and 1: for Rate, 0.05 must show as the VST3
        // shows 0 and 8 as it shows 1. The default is compared with the one the VST3 itself
        // publishes.
        EXPECT_EQ (plugin->valueToText (*id, row.min), vst3Text (*vst3, *vst3Id, 0.0));
        EXPECT_EQ (plugin->valueToText (*id, row.max), vst3Text (*vst3, *vst3Id, 1.0));
        EXPECT_EQ (plugin->valueToText (*id, row.defaultValue), vst3Text (*vst3, *vst3Id, vst3Info->defaultNormalizedValue));
    }
}

// The switches read any text as on or off, as they do in the VST3 (above).
TEST_F (ClapParameters, TextsThatAreNoNumbersAreRefusedForTheKnobs)
{
    // Common number parsers accept "nan" and "inf", so a text that merely parses is not enough:
    // the result must be finite.
    const TextRow rows[] {
        { "Rate", "banana" }, { "Rate", "" }, { "Rate", "nan" }, { "Rate", "inf" },
        { "Phaser Depth", "banana" }, { "Phaser Depth", "-inf" },
        { "Chorus Depth", "banana" }, { "Chorus Depth", "" },
    };

    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.parameter) + " \"" + row.text + "\"");
        const auto id = plugin->parameterId (row.parameter);
        ASSERT_TRUE (id);
        EXPECT_EQ (plugin->textToValue (*id, row.text), std::nullopt);
    }
}

TEST_F (ClapParameters, FlushWhileInactiveSetsTheValuesThatGetValueThenReports)
{
    const std::pair<const char*, double> settings[] {
        { "Rate", 2.5 }, { "Phaser Depth", 1300.0 }, { "Chorus Depth", 0.012 }, { "Color", 1.0 }, { "Bypass", 1.0 },
    };

    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ClapEventList events;

    for (const auto& [name, value] : settings)
    {
        const auto id = plugin->parameterId (name);
        ASSERT_TRUE (id) << name;
        events.addParamValue (0, *id, value);
    }

    // The five events share time 0 and go in with one call, so a setting that disturbed another
    // would show in the loop below.
    plugin->flush (events);

    for (const auto& [name, value] : settings)
    {
        SCOPED_TRACE (name);
        const auto id = plugin->parameterId (name);
        const auto reported = plugin->value (*id);
        ASSERT_TRUE (reported);
        EXPECT_NEAR (*reported, value, toleranceFor (rowNamed (name)));
        // The value read back may be a rounding away from the one set, but the user must see the
        // same text for both.
        EXPECT_EQ (plugin->valueToText (*id, *reported), plugin->valueToText (*id, value));
    }
}

TEST_F (ClapParameters, ValuesThatAreNoNumbersAreIgnored)
{
    constexpr double notNumbers[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity() };

    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto infos = plugin->parameterInfos();
    ASSERT_FALSE (infos.empty());

    for (const auto value : notNumbers)
    {
        ClapEventList events;
        std::vector<std::optional<double>> before;

        // The values are read again in each round, so each comparison is with the state just
        // before its own flush.
        for (const auto& info : infos)
        {
            events.addParamValue (0, info.id, value);
            before.push_back (plugin->value (info.id));
        }

        plugin->flush (events);

        for (size_t i = 0; i < infos.size(); ++i)
        {
            SCOPED_TRACE (std::string (infos[i].name) + " set to " + std::to_string (value));
            // Two missing values would compare equal, so there must be one first. The comparison
            // has no tolerance, because an ignored event writes nothing.
            ASSERT_TRUE (before[i]);
            EXPECT_EQ (plugin->value (infos[i].id), before[i]);
        }
    }
}
