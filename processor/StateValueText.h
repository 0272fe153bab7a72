#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a parameter value stored as text in a saved state. Unlike the
// framework's conversion it is defined for every input: an exponent too
// large for a double gives infinity (and the parameter's range then clamps
// it), text that holds no number or holds NaN gives nothing. It reads the
// same way whatever the host's locale.
class StateValueText
{
public:
    static std::optional<double> parse (const juce::String& text);
};
