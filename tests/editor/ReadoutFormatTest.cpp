/*
 * Runs tables of cases through ReadoutFormat in both directions: toText from a plain value to the
 * shown text, fromText from typed text to an optional plain value. Each case names its format, and
 * formatNamed looks it up in one shared table. The last test joins the two directions for every
 * format in that table.
 */
#include "editor/ReadoutFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
struct FormatRow
{
    const char* name;
    ReadoutFormat format;
};

const FormatRow formats[] {
    { "rate", ReadoutFormat::rate() },
    { "phaser depth", ReadoutFormat::phaserDepth() },
    { "chorus depth", ReadoutFormat::chorusDepth() },
    { "color", ReadoutFormat::toggle ("Color") },
};

// The reference points into the table above, which lives as long as the program. A misspelt name
// throws, so a case cannot pass unnoticed against the wrong format.
const ReadoutFormat& formatNamed (const std::string& name)
{
    for (const auto& row : formats)
        if (name == row.name)
            return row.format;

    throw std::invalid_argument (name);
}
} // namespace

TEST (ReadoutFormat, ShowsValuesInThePlayersUnits)
{
    // plain is in the parameter's own unit: hertz for rate and phaser depth, seconds for chorus
    // depth. So 0.01234 s becomes 12.34 and shows as 12.3 ms.
    struct Case { const char* format; double plain; const char* text; };
    const Case cases[] {
        { "rate", 0.35, "0.35 Hz" },
        { "rate", 0.09, "0.09 Hz" },
        { "rate", 0.05, "0.05 Hz" },
        { "rate", 8.0, "8.00 Hz" },
        { "rate", 0.0949, "0.09 Hz" },
        { "phaser depth", 1200.0, "1200 Hz" },
        { "phaser depth", 0.0, "0 Hz" },
        { "phaser depth", 2000.0, "2000 Hz" },
        { "chorus depth", 0.005, "5.0 ms" },
        { "chorus depth", 0.04, "40.0 ms" },
        { "chorus depth", 0.01234, "12.3 ms" },
        { "chorus depth", 0.0, "0.0 ms" },
        { "color", 1.0, "Color on" },
        { "color", 0.0, "Color off" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatNamed (c.format).toText (c.plain), c.text) << c.format << " " << c.plain;
}

TEST (ReadoutFormat, ReadsTypedValuesInTheUnitsShownOrNamed)
{
    // In these cases a comma before exactly three digits groups thousands, so 1,200 is 1200, and
    // otherwise it is a decimal comma, so 1,5 kHz is 1500. A number without a unit counts in the
    // shown unit: 5 for chorus depth is 5 ms, or 0.005. A value such as -5 comes back unclamped.
    struct Case { const char* format; const char* text; double plain; };
    const Case cases[] {
        { "rate", "0.35", 0.35 },
        { "rate", "0.35 Hz", 0.35 },
        { "rate", " 2hz ", 2.0 },
        { "rate", "0,5 Hz", 0.5 },
        { "rate", ".5", 0.5 },
        { "rate", "20", 20.0 },
        { "phaser depth", "1200", 1200.0 },
        { "phaser depth", "1,200", 1200.0 },
        { "phaser depth", "1,200 Hz", 1200.0 },
        { "phaser depth", "1,234.5", 1234.5 },
        { "phaser depth", "1,5 kHz", 1500.0 },
        { "rate", "0,35", 0.35 },
        { "rate", "1,2345", 1.2345 },
        { "rate", ",5", 0.5 },
        { "phaser depth", "1.2 kHz", 1200.0 },
        { "phaser depth", "1.2KHZ", 1200.0 },
        { "phaser depth", "-5", -5.0 },
        { "chorus depth", "5", 0.005 },
        { "chorus depth", "12.5 ms", 0.0125 },
        { "chorus depth", "0.02 s", 0.02 },
        { "color", "on", 1.0 },
        { "color", "OFF", 0.0 },
        { "color", "1", 1.0 },
        { "color", " 0 ", 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto plain = formatNamed (c.format).fromText (c.text);
        ASSERT_TRUE (plain.has_value()) << c.format << " \"" << c.text << "\"";
        EXPECT_NEAR (*plain, c.plain, 1.0e-12) << c.format << " \"" << c.text << "\"";
    }
}

TEST (ReadoutFormat, TextThatIsNotAValueIsRefused)
{
    // Units belong to the format: 5 kHz is refused for rate although phaser depth accepts kHz.
    // nan, inf and 1e3, which strtod would take, are refused too.
    struct Case { const char* format; const char* text; };
    const Case cases[] {
        { "rate", "" },
        { "rate", "fast" },
        { "rate", "Hz" },
        { "rate", "1.2.3" },
        { "rate", "5 kHz" },
        { "rate", "nan" },
        { "rate", "inf" },
        { "rate", "--1" },
        { "rate", "1e3" },
        // A comma before three digits where no thousands separator can be:
        // 0.350 or 350 is anybody's guess.
        { "phaser depth", "0,350" },
        { "phaser depth", "1234,567" },
        { "phaser depth", ",500" },
        { "phaser depth", "1,200,5" },
        { "phaser depth", "1,200,50" },
        { "phaser depth", "1200 ms" },
        { "chorus depth", "5 parsecs" },
        { "chorus depth", "5 Hz" },
        { "color", "maybe" },
        { "color", "2" },
        { "color", "" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (formatNamed (c.format).fromText (c.text).has_value()) << c.format << " \"" << c.text << "\"";
}

TEST (ReadoutFormat, ShownTextReadsBackToTheValueItShows)
{
    for (const auto& row : formats)
        for (const auto plain : { 0.0, 0.005, 0.35, 1.0, 1200.0 })
        {
            // Texts are compared, not values, because showing rounds: phaser depth turns 0.35 into
            // 0 Hz, which reads back as 0 and shows 0 Hz again. For the toggle this also requires
            // fromText to take the full text with the name in it.
            const auto text = row.format.toText (plain);
            const auto back = row.format.fromText (text);
            ASSERT_TRUE (back.has_value()) << row.name << " " << text;
            EXPECT_EQ (row.format.toText (*back), text) << row.name;
        }
}
