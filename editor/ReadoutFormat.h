#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// How the pedal shows one control's value and reads one typed back: numbers in
// the units a player thinks in (the chorus depth in milliseconds, though the
// parameter holds seconds), switches as on and off. Values are the
// parameter's plain values throughout.
class ReadoutFormat
{
public:
    static ReadoutFormat rate();
    static ReadoutFormat phaserDepth();
    static ReadoutFormat chorusDepth();
    static ReadoutFormat toggle (const juce::String& name);

    juce::String toText (double plainValue) const;

    // The plain value a typed text stands for: a number, optionally followed
    // by one of the format's units (case and spaces do not matter, a decimal
    // comma is read as a point), or for a switch "on", "off", "1" or "0",
    // after the switch's name or on their own.
    // Anything else is not a value.
    std::optional<double> fromText (const juce::String& text) const;

private:
    struct Unit
    {
        juce::String name;
        double plainPerUnit;
    };

    ReadoutFormat (int decimalPlaces, std::vector<Unit> units);
    explicit ReadoutFormat (const juce::String& toggleName);

    std::optional<double> numberFromText (const juce::String& text) const;
    std::optional<double> toggleFromText (const juce::String& text) const;

    int decimalPlaces = 0;
    std::vector<Unit> units; // the first is the one shown
    juce::String toggleName;
};
