#include "processor/StateValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();

// Past the largest double (about 1e308) and below the smallest (about 5e-324).
const std::string fourHundredZeros (400, '0');
} // namespace

TEST (StateValueText, ReadsNumbersTheWayTheyAreSaved)
{
    struct Case { std::string text; double expected; };
    const Case cases[] {
        { "0.004999999888241291", 0.004999999888241291 },
        { "2000.0", 2000.0 },
        { "1", 1.0 },
        { " 0.5 ", 0.5 },
        { "+3", 3.0 },
        { "-1e309", -infinity },
        { "1e99999888241290", infinity },
        { "0.004e99999888241290", infinity },
        { "1e-99999", 0.0 },
        { "inf", infinity },
        { "-Infinity", -infinity },
        { "12abc", 12.0 },
        { "5.e3", 5000.0 },
        { ".5", 0.5 },
        { "7e", 7.0 },
        { "7e+x", 7.0 },
        { "0e99999999999999999999", 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto value = StateValueText::parse (c.text);
        ASSERT_TRUE (value.has_value()) << c.text;
        EXPECT_EQ (*value, c.expected) << c.text;
    }
}

// Whether a number is too large or too small for a double depends on its whole
// size, not on the sign of its exponent.
TEST (StateValueText, ClassifiesNumbersOutOfRangeByTheirSize)
{
    struct Case { const char* name; std::string text; double expected; };
    const Case cases[] {
        { "huge mantissa, small negative exponent", "1" + fourHundredZeros + "e-1", infinity },
        { "negative huge mantissa", "-1" + fourHundredZeros + "e-1", -infinity },
        { "tiny fraction", "0." + fourHundredZeros + "1", 0.0 },
        { "tiny fraction, small positive exponent", "0." + fourHundredZeros + "1e2", 0.0 },
        { "in range only with its exponent", "0.001e310", 1.0e307 },
        { "huge exponent, tiny fraction", "0." + fourHundredZeros + "1e99999999999999", infinity },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = StateValueText::parse (c.text);
        ASSERT_TRUE (value.has_value());
        EXPECT_EQ (*value, c.expected);
    }
}

TEST (StateValueText, TextWithoutANumberReadsAsZero)
{
    for (const auto* text : { "", "abc", "&", "-", "e5", ".", "+-5", "--1", "in", "na", " x1" })
        EXPECT_EQ (StateValueText::parse (text), std::optional<double> (0.0)) << text;
}

// A host's text is a value only where it starts with a number: what parse
// reads as 0 for want of a number, and NaN and infinity, are no value.
TEST (StateValueText, ANumberForAHostIsOnlyWhatStartsWithDigits)
{
    for (const auto* text : { "", "abc", "-", "e5", ".", "+-5", " x1", "nan", "-inf", "Infinity" })
        EXPECT_FALSE (StateValueText::parseNumber (text).has_value()) << text;

    for (const auto* text : { "0.35", " 0.35 Hz", "-2", ".5", "12abc", "1e400", "5.e3" })
        EXPECT_EQ (StateValueText::parseNumber (text), StateValueText::parse (text)) << text;
}

TEST (StateValueText, GivesNothingOnlyForNaN)
{
    for (const auto* text : { "nan", "NaN", "-nan", " +NAN", "nan(1)" })
        EXPECT_FALSE (StateValueText::parse (text).has_value()) << text;
}

TEST (StateValueText, LeavesToTheFrameworkOnlyTextsItReadsAlike)
{
    struct Case { const char* text; bool readsAlike; };
    const Case cases[] {
        { "2000", true },
        { "0.004999999888241291", true },
        { " 5", true },
        { "12abc", true },
        { "1e3", true },
        { "-1e309", true },
        { "abc", true },
        { "inf", true },
        { "nan", false },
        // The framework's exponent would overflow an int.
        { "1e99999888241290", false },
        { "0e0000000000099999999999", false },
        // The framework judges the range by the exponent alone: infinity.
        { "0.001e310", false },
        // The framework keeps 18 digits after the point, zeros included: 0.
        { "0.0000000000000000000005", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateValueText::frameworkReadsAlike (c.text), c.readsAlike) << c.text;
}
