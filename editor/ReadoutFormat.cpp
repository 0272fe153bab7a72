#include "ReadoutFormat.h"

#include <cmath>

namespace
{
constexpr double toggleThreshold = 0.5;
const juce::String onText { "on" };
const juce::String offText { "off" };

constexpr int digitsInAThousandsGroup = 3;
constexpr int mostDigitsBeforeTheFirstSeparator = 3;

int digitsFrom (const juce::String& text, int start)
{
    int length = 0;
    while (juce::CharacterFunctions::isDigit (text[start + length]))
        ++length;
    return length;
}

// A comma followed by exactly three digits: a thousands separator ("1,200")
// or, for a user whose decimal mark is a comma, a decimal comma.
bool startsAThousandsGroup (const juce::String& text, int at)
{
    return text[at] == ',' && digitsFrom (text, at + 1) == digitsInAThousandsGroup;
}

// The number at the start of the text, with its length: digits after an
// optional sign, with a decimal point or comma. A comma followed by three
// digits separates thousands where the digits before it can lead such a
// number ("1,200", "12,345,678.5"); after anything else ("0,350") it is
// neither plainly a decimal comma nor a separator, and the text is refused.
// Any other comma is a decimal comma ("0,35").
std::optional<std::pair<double, int>> leadingNumber (const juce::String& text)
{
    int length = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const auto integerStart = length;
    const auto integerDigits = digitsFrom (text, length);
    length += integerDigits;
    auto number = text.substring (0, length);
    const auto grouped = startsAThousandsGroup (text, length);

    if (grouped)
    {
        if (integerDigits == 0 || integerDigits > mostDigitsBeforeTheFirstSeparator || text[integerStart] == '0')
            return std::nullopt;

        while (startsAThousandsGroup (text, length))
        {
            number += text.substring (length + 1, length + 1 + digitsInAThousandsGroup);
            length += 1 + digitsInAThousandsGroup;
        }

        if (text[length] == ',')
            return std::nullopt;
    }

    auto fractionDigits = 0;

    if (text[length] == '.' || (text[length] == ',' && ! grouped))
    {
        fractionDigits = digitsFrom (text, length + 1);
        number += "." + text.substring (length + 1, length + 1 + fractionDigits);
        length += 1 + fractionDigits;
    }

    if (integerDigits + fractionDigits == 0)
        return std::nullopt;

    return std::pair { number.getDoubleValue(), length };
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
