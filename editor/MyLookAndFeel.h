#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob bodies and the switch are part of the panel picture: a knob draws
// only a white pointer at its value's angle, and a toggle button draws nothing.
class MyLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
