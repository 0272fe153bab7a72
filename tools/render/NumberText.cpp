/*
 * Reads a whole text as one finite decimal number, or gives nothing.
 */
#include "NumberText.h"

#include <cmath>
#include <cstdlib>

std::optional<double> NumberText::parse (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Leaves out the hexadecimal, infinite and not-a-number forms strtod knows.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // "1-2" passes the character test but strtod stops after 1; "1e999" overflows to infinity.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
