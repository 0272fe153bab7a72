#include "StateValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

std::optional<double> StateValueText::parse (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    const auto* begin = trimmed.data();
    const auto* end = begin + trimmed.size();
    const auto negative = begin != end && *begin == '-';

    if (begin != end && *begin == '+')
        ++begin;

    double value = 0.0;
    const auto [stop, error] = std::from_chars (begin, end, value, std::chars_format::general);

    if (error == std::errc::invalid_argument)
        return std::nullopt;

    if (error == std::errc::result_out_of_range)
    {
        const auto* exponent = std::find_if (begin, stop, [] (char c) { return c == 'e' || c == 'E'; });
        const auto tooSmall = exponent != stop && exponent + 1 != stop && exponent[1] == '-';
        value = tooSmall ? 0.0 : std::numeric_limits<double>::infinity();
        value = negative ? -value : value;
    }

    if (std::isnan (value))
        return std::nullopt;

    return value;
}
