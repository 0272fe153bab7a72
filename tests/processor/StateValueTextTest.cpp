#include "processor/StateValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (StateValueText, ReadsNumbersTheWayTheyAreSaved)
{
    struct Case { const char* text; double expected; };
    const Case cases[] {
        { "0.004999999888241291", 0.004999999888241291 },
        { "2000.0", 2000.0 },
        { "1", 1.0 },
        { " 0.5 ", 0.5 },
        { "+3", 3.0 },
        { "-1e309", -std::numeric_limits<double>::infinity() },
        { "1e99999888241290", std::numeric_limits<double>::infinity() },
        { "0.004e99999888241290", std::numeric_limits<double>::infinity() },
        { "1e-99999", 0.0 },
        { "inf", std::numeric_limits<double>::infinity() },
        { "12abc", 12.0 },
    };

    for (const auto& c : cases)
    {
        const auto value = StateValueText::parse (c.text);
        ASSERT_TRUE (value.has_value()) << c.text;
        EXPECT_EQ (*value, c.expected) << c.text;
    }
}

TEST (StateValueText, GivesNothingForTextWithoutANumber)
{
    for (const auto* text : { "", "nan", "NaN", "abc", "&", "-", "e5" })
        EXPECT_FALSE (StateValueText::parse (text).has_value()) << text;
}
