#include "ReadoutFormat.h"

#include <cmath>

namespace
{
constexpr double toggleThreshold = 0.5;
const juce::String onText { "on" };
const juce::String offText { "off" };

// The number at the start of the text, with its length: digits with at most
// one decimal point or comma, after an optional sign.
std::optional<std::pair<double, int>> leadingNumber (const juce::String& text)
{
    int length = 0, digits = 0;
    bool point = false;

    if (text[length] == '+' || text[length] == '-')
        ++length;

    for (;; ++length)
    {
        const auto c = text[length];

        if (juce::CharacterFunctions::isDigit (c))
            ++digits;
        else if ((c == '.' || c == ',') && ! point)
            point = true;
        else
            break;
    }

    if (digits == 0)
        return std::nullopt;

    return std::pair { text.substring (0, length).replaceCharacter (',', '.').getDoubleValue(), length };
}
} // namespace

ReadoutFormat::ReadoutFormat (int places, std::vector<Unit> unitList)
    : decimalPlaces (places), units (std::move (unitList))
{
}

ReadoutFormat::ReadoutFormat (const juce::String& name)
    : toggleName (name)
{
}

ReadoutFormat ReadoutFormat::rate() { return { 2, { { "Hz", 1.0 } } }; }
ReadoutFormat ReadoutFormat::phaserDepth() { return { 0, { { "Hz", 1.0 }, { "kHz", 1000.0 } } }; }
ReadoutFormat ReadoutFormat::chorusDepth() { return { 1, { { "ms", 0.001 }, { "s", 1.0 } } }; }
ReadoutFormat ReadoutFormat::toggle (const juce::String& name) { return ReadoutFormat (name); }

juce::String ReadoutFormat::toText (double plainValue) const
{
    if (toggleName.isNotEmpty())
        return toggleName + " " + (plainValue >= toggleThreshold ? onText : offText);

    const auto& shown = units.front();
    const auto number = plainValue / shown.plainPerUnit;

    // The framework's text of a double with no decimal places is all of them.
    const auto numberText = decimalPlaces == 0 ? juce::String (juce::roundToInt (number))
                                               : juce::String (number, decimalPlaces);
    return numberText + " " + shown.name;
}

std::optional<double> ReadoutFormat::fromText (const juce::String& text) const
{
    const auto trimmed = text.trim();
    return toggleName.isNotEmpty() ? toggleFromText (trimmed) : numberFromText (trimmed);
}

std::optional<double> ReadoutFormat::numberFromText (const juce::String& text) const
{
    const auto number = leadingNumber (text);

    if (! number.has_value() || ! std::isfinite (number->first))
        return std::nullopt;

    const auto unitText = text.substring (number->second).trim();

    if (unitText.isEmpty())
        return number->first * units.front().plainPerUnit;

    for (const auto& unit : units)
        if (unitText.equalsIgnoreCase (unit.name))
            return number->first * unit.plainPerUnit;

    return std::nullopt;
}

std::optional<double> ReadoutFormat::toggleFromText (const juce::String& typed) const
{
    // The readout's own text ("Color on") reads back as well.
    const auto text = typed.startsWithIgnoreCase (toggleName + " ") ? typed.substring (toggleName.length() + 1).trim() : typed;

    if (text.equalsIgnoreCase (onText) || text == "1")
        return 1.0;

    if (text.equalsIgnoreCase (offText) || text == "0")
        return 0.0;

    return std::nullopt;
}
