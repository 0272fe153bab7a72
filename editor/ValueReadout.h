#pragma once

#include "ReadoutTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The small cream plate, like the pedal's name plate, that shows a control's
// value beside it. It never takes a click: the pointer goes through it.
class ValueReadout : public juce::Component
{
public:
    static constexpr int height = 20;

    ValueReadout();

    // Shows the text on a plate centred on a point of the parent.
    void show (const juce::String& text, juce::Point<int> centre);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    static const juce::Colour plateColour, inkColour, rimColour;

private:
    juce::SharedResourcePointer<ReadoutTypeface> typeface;
    juce::String text;
};
