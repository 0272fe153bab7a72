#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a parameter value stored as text in a saved state. It takes from the
// text what the framework's own conversion takes (leading blanks, one sign,
// "inf", the number at the start and nothing after it; a text without a
// number is 0) but is defined for every input and reads the number exactly:
// one too large for a double gives infinity with its sign (the parameter's
// range then clamps it), one too small gives zero. NaN gives nothing. It reads
// the same way whatever the host's locale.
class StateValueText
{
public:
    static std::optional<double> parse (const juce::String& text);

    // The same reading for a value a host hands over as text, where only a
    // number is a value: a text that starts with none ("abc", "nan", "inf",
    // nothing at all) gives nothing.
    static std::optional<double> parseNumber (const juce::String& text);

    // Whether the framework's conversion reads the text without overflowing
    // and to the same number as parse, so the text can be left to it as the
    // document wrote it.
    static bool frameworkReadsAlike (const juce::String& text);
};
