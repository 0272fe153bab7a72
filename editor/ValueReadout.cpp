/*
 * Draws a line of text on a rounded plate sized to fit it. show() stores and measures the text;
 * paint() draws it in the same font, so the width fits.
 */
#include "ValueReadout.h"

namespace
{
constexpr int sidePadding = 8;
constexpr float cornerRadius = 5.0f;
constexpr float rimThickness = 1.0f;
} // namespace

// The name plate's colours in the panel picture.
const juce::Colour ValueReadout::plateColour { 244, 234, 210 };
const juce::Colour ValueReadout::inkColour { 26, 20, 34 };
const juce::Colour ValueReadout::rimColour { 190, 170, 140 };

ValueReadout::ValueReadout()
{
    setInterceptsMouseClicks (false, false);
    setComponentID ("valueReadout");
    setVisible (false);
}

void ValueReadout::show (const juce::String& newText, juce::Point<int> centre)
{
    text = newText;
    const auto width = juce::roundToInt (juce::GlyphArrangement::getStringWidth (typeface->plateFont(), text)) + 2 * sidePadding;
    setBounds (juce::Rectangle<int> (width, height).withCentre (centre));
    setVisible (true);
    // Text of the same width at the same centre leaves the bounds unchanged, and setBounds then
    // repaints nothing.
    repaint();
}

void ValueReadout::paint (juce::Graphics& g)
{
    // A stroke straddles its path, so half the rim's thickness is taken off to keep its outer edge
    // unclipped.
    const auto plate = getLocalBounds().toFloat().reduced (rimThickness * 0.5f);
    g.setColour (plateColour);
    g.fillRoundedRectangle (plate, cornerRadius);
    g.setColour (rimColour);
    g.drawRoundedRectangle (plate, cornerRadius, rimThickness);
    g.setColour (inkColour);
    g.setFont (typeface->plateFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
