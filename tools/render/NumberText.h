#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A number typed on the command line: all of the text must be a finite
// decimal number, so "1-2" or "8x" is refused rather than read as 1 or 8.
class NumberText
{
public:
    static std::optional<double> parse (const juce::String& text);
};
