/*
 * Draws with MyLookAndFeel straight onto cleared images and reads back single pixels to see where
 * something was painted. For knobs, drawKnob makes the picture, polar turns an angle and a
 * distance into a point, and alphaAt reads the alpha there. Toggle buttons must paint nothing in
 * any state.
 */
#include "editor/MyLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::Image drawKnob (int width, int height, float sliderPos, float start, float end)
{
    // The image is at least 1 x 1 while drawRotarySlider still gets the true size, so a zero width
    // can be tested. The final true clears the pixels to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    MyLookAndFeel lookAndFeel;
    juce::Slider slider;
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, sliderPos, start, end, slider);
    return image;
}

float alphaAt (const juce::Image& image, juce::Point<float> p)
{
    // toInt cuts the fraction off, so 38.5 falls in pixel 38. Points outside the image count as
    // unpainted.
    const auto q = p.toInt();
    if (! image.getBounds().contains (q))
        return 0.0f;
    return image.getPixelAt (q.x, q.y).getFloatAlpha();
}

juce::Point<float> polar (juce::Point<float> centre, float angle, float distance)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
}
} // namespace

TEST (MyLookAndFeel, PointerRunsFromFifteenToSixtyPercentOfTheRadius)
{
    struct Case { int width, height; float radius; };

    // The radius is half the shorter side: 100 x 60 gives 30.
    for (const auto& c : { Case { 77, 77, 38.5f }, Case { 100, 60, 30.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Equal start and end angles make the pointer stand straight up whatever the position.
        // 0.375 is the middle of the pointer's 0.15 to 0.6 of the radius; 0.1 and 0.66 lie just
        // beyond its two ends.
        const auto image = drawKnob (c.width, c.height, 0.5f, 0.0f, 0.0f);
        const juce::Point<float> centre ((float) c.width * 0.5f, (float) c.height * 0.5f);

        EXPECT_EQ (alphaAt (image, polar (centre, 0.0f, c.radius * 0.375f)), 1.0f);
        EXPECT_EQ (image.getPixelAt ((int) centre.x, (int) (centre.y - c.radius * 0.375f)), juce::Colours::white);
        EXPECT_EQ (alphaAt (image, polar (centre, 0.0f, c.radius * 0.1f)), 0.0f);
        EXPECT_EQ (alphaAt (image, polar (centre, 0.0f, c.radius * 0.66f)), 0.0f);
        EXPECT_EQ (alphaAt (image, polar (centre, juce::MathConstants<float>::pi, c.radius * 0.375f)), 0.0f);
    }
}

TEST (MyLookAndFeel, AngleIsInterpolatedBetweenTheRotaryEnds)
{
    const auto start = 1.2f * juce::MathConstants<float>::pi;
    const auto end = 2.8f * juce::MathConstants<float>::pi;
    const juce::Point<float> centre (38.5f, 38.5f);

    for (const auto pos : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (pos);
        const auto image = drawKnob (77, 77, pos, start, end);
        // For 0.25 this is 1.6 pi * 0.25 + 1.2 pi = 1.6 pi.
        const auto angle = (end - start) * pos + start;
        // A slanted pointer can have blended edges, so more than half alpha is enough here, where
        // the upright one above must be opaque.
        EXPECT_GT (alphaAt (image, polar (centre, angle, 15.0f)), 0.5f);
        EXPECT_EQ (alphaAt (image, polar (centre, angle + juce::MathConstants<float>::pi, 15.0f)), 0.0f);
    }
}

TEST (MyLookAndFeel, ZeroSizedAreaDrawsNothing)
{
    const auto image = drawKnob (0, 40, 0.5f, 0.0f, 1.0f);

    for (int y = 0; y < image.getHeight(); ++y)
        ASSERT_EQ (image.getPixelAt (0, y).getAlpha(), 0);
}

TEST (MyLookAndFeel, ToggleButtonsDrawNothingInAnyState)
{
    MyLookAndFeel lookAndFeel;
    juce::ToggleButton button ("Color");
    button.setBounds (0, 0, 33, 33);

    for (const bool on : { false, true })
    {
        for (const bool highlighted : { false, true })
        {
            for (const bool down : { false, true })
            {
                // A fresh image for each combination, so that a painted pixel belongs to that
                // state alone.
                juce::Image image (juce::Image::ARGB, 33, 33, true);
                juce::Graphics g (image);
                button.setToggleState (on, juce::dontSendNotification);
                lookAndFeel.drawToggleButton (g, button, highlighted, down);

                for (int y = 0; y < 33; ++y)
                    for (int x = 0; x < 33; ++x)
                        ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0u);
            }
        }
    }
}
