/*
 * Builds a rotary slider's pointer upright around the origin, then turns and moves it into place;
 * the empty toggle override keeps the stock drawing away.
 */
#include "MyLookAndFeel.h"

namespace
{
constexpr float pointerWidth = 2.0f;
constexpr float pointerOuterEnd = 0.6f;   // of the radius, from the centre
constexpr float pointerLength = 0.45f;    // of the radius
} // namespace

void MyLookAndFeel::drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool, bool)
{
}

void MyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto radius = (float) juce::jmin (width, height) * 0.5f;
    const auto centreX = (float) width * 0.5f + (float) x;
    const auto centreY = (float) height * 0.5f + (float) y;
    const auto angle = (rotaryEndAngle - rotaryStartAngle) * sliderPos + rotaryStartAngle;

    juce::Path pointer;
    // Negative y is up: with a radius of 50 the pointer spans -30 to -7.5.
    pointer.addRectangle (-pointerWidth * 0.5f, -(radius * pointerOuterEnd), pointerWidth, radius * pointerLength);
    // Rotation has to come first, while the knob's centre is still the origin.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));

    g.setColour (juce::Colours::white);
    g.fillPath (pointer);
}
