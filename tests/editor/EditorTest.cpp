/*
 * Renders the editor to images and compares single pixels with white or with the bare panel from
 * panelOnly(), and sends clicks to see them reach the processor's parameters. Some tests set a
 * parameter and look at the picture, others work a control and read the parameter back. Controls
 * are found by position through getComponentAt, so the coordinates here must move with the layout.
 * The last test needs no editor and decodes the embedded pictures.
 */
#include "EditorFixture.h"
#include "processor/ParameterIds.h"
#include "support/VortellineAudioProcessorProbe.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
// Radians clockwise from twelve o'clock, as JUCE measures rotary angles. 1.2 pi is 216 degrees and
// 2.8 pi is 504, that is 144 past a full turn, so the pointer sweeps 288 degrees and leaves a gap
// at the bottom.
constexpr float rotaryStart = 1.2f * juce::MathConstants<float>::pi;
constexpr float rotaryEnd = 2.8f * juce::MathConstants<float>::pi;
const juce::Point<float> ratePointerCentre { 342.5f, 113.5f };

// Points on the lever pictures that only that picture covers, in editor pixels.
const juce::Point<int> upLeverTip { 149, 325 };
const juce::Point<int> downLeverTip { 150, 353 };

// Places no control draws on.
const juce::Point<int> plainPanelPoints[] { { 200, 450 }, { 20, 20 }, { 250, 300 }, { 380, 400 }, { 200, 60 } };

constexpr int colorIndex = 3;

// y grows downwards in an image, hence the minus: angle 0 points up, and pi / 2 gives (1, 0), to
// the right.
juce::Point<float> alongPointer (float angle, float distance)
{
    return ratePointerCentre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
}
} // namespace

TEST_F (EditorFixture, FixedSizeThatTheHostCannotChange)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 401);
    EXPECT_EQ (editor->getHeight(), 477);
    EXPECT_FALSE (editor->isResizable());

    const auto image = render (*editor);
    EXPECT_EQ (image.getWidth(), 401);
    EXPECT_EQ (image.getHeight(), 477);
}

TEST_F (EditorFixture, RatePointerFollowsTheParameter)
{
    struct Case { const char* name; float rate; };

    for (const auto& c : { Case { "minimum", 0.05f }, Case { "default", 0.09f }, Case { "maximum", 8.0f } })
    {
        SCOPED_TRACE (c.name);
        setPlainValue (processor, rateParamId, c.rate);
        auto editor = openEditor();
        const auto image = render (*editor);
        // The normalised value comes from the parameter itself, so the test assumes nothing about
        // how the range maps rates, just that the angle is linear in this value.
        const auto proportion = parameterOf (processor, rateParamId).getValue();
        const auto angle = rotaryStart + proportion * (rotaryEnd - rotaryStart);

        for (float distance = 7.5f; distance <= 21.5f; distance += 2.0f)
        {
            const auto onPointer = alongPointer (angle, distance).toInt();
            EXPECT_TRUE (isWhite (image.getPixelAt (onPointer.x, onPointer.y)))
                << "on the pointer at " << distance << " px: " << image.getPixelAt (onPointer.x, onPointer.y).toDisplayString (true);

            // The closest directions are 0.5, which is 45 degrees to one side, and 3.6, which is
            // 324 degrees or 36 to the other. At 7.5 px that is still about 4.6 px from the sample
            // on the pointer.
            for (const auto offset : { 0.5f, 1.0f, 1.6f, 2.6f, 3.6f })
            {
                const auto elsewhere = alongPointer (angle + offset * juce::MathConstants<float>::halfPi, distance).toInt();
                EXPECT_FALSE (isWhite (image.getPixelAt (elsewhere.x, elsewhere.y)))
                    << "off the pointer at " << distance << " px, " << offset << " quarter turns away";
            }
        }
    }
}

TEST_F (EditorFixture, LeverPictureFollowsColor)
{
    const auto panel = panelOnly();

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "Color on" : "Color off");
        setPlainValue (processor, colorParamId, on ? 1.0f : 0.0f);
        auto editor = openEditor();
        const auto image = render (*editor);

        // Each tip is covered by one picture alone, so a changed shown tip and an untouched hidden
        // tip together prove that the right lever is drawn and the other is not.
        const auto shown = on ? upLeverTip : downLeverTip;
        const auto hidden = on ? downLeverTip : upLeverTip;
        EXPECT_NE (image.getPixelAt (shown.x, shown.y).getARGB(), panel.getPixelAt (shown.x, shown.y).getARGB());
        EXPECT_EQ (image.getPixelAt (hidden.x, hidden.y).getARGB(), panel.getPixelAt (hidden.x, hidden.y).getARGB());
    }
}

TEST_F (EditorFixture, PanelShowsWhereNoControlDraws)
{
    const auto panel = panelOnly();
    auto editor = openEditor();
    const auto image = render (*editor);

    for (const auto point : plainPanelPoints)
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), panel.getPixelAt (point.x, point.y).getARGB())
            << point.toString();
}

TEST_F (EditorFixture, OnlyTheSwitchBoundsToggleColorAsOneGesture)
{
    auto editor = openEditor();
    GestureCounter gestures;
    processor.addListener (&gestures);

    // No child lies at this point beside the switch, so getComponentAt returns the editor itself,
    // and the click must leave Color off.
    EXPECT_EQ (editor->getComponentAt (135, 340), editor.get());
    clickAt (*editor, { 135, 340 });
    EXPECT_EQ (plainValueOf (processor, colorParamId), 0.0f);

    auto* target = editor->getComponentAt (170, 350);
    ASSERT_NE (dynamic_cast<juce::ToggleButton*> (target), nullptr);
    clickAt (*editor, { 170, 350 });

    EXPECT_EQ (plainValueOf (processor, colorParamId), 1.0f);
    EXPECT_TRUE (VortellineAudioProcessorProbe::isColorEnabled (processor));
    // The listener was attached before both clicks, so the count also shows that the miss began no
    // gesture.
    EXPECT_EQ (gestures.begins[colorIndex], 1);
    EXPECT_EQ (gestures.ends[colorIndex], 1);

    processor.removeListener (&gestures);
}

TEST_F (EditorFixture, DoubleClickReturnsAKnobToItsDefault)
{
    setPlainValue (processor, rateParamId, 5.0f);
    auto editor = openEditor();
    auto* knob = dynamic_cast<juce::Slider*> (editor->getComponentAt (342, 113));
    ASSERT_NE (knob, nullptr);

    knob->mouseDoubleClick (mouseEventAt (*knob, { 38.0f, 38.0f }, 2));

    EXPECT_NEAR (plainValueOf (processor, rateParamId), 0.09f, 1.0e-6f);
}

TEST_F (EditorFixture, HostChangeOfColorFlipsTheLeverWithoutAClick)
{
    auto editor = openEditor();
    const auto panel = panelOnly();
    // The same editor stays open across the change, unlike in LeverPictureFollowsColor. This check
    // makes sure the up lever is not drawn yet, so that the later difference comes from the
    // change.
    ASSERT_EQ (render (*editor).getPixelAt (upLeverTip.x, upLeverTip.y).getARGB(), panel.getPixelAt (upLeverTip.x, upLeverTip.y).getARGB());

    setPlainValue (processor, colorParamId, 1.0f);
    const auto image = render (*editor);

    EXPECT_NE (image.getPixelAt (upLeverTip.x, upLeverTip.y).getARGB(), panel.getPixelAt (upLeverTip.x, upLeverTip.y).getARGB());
    EXPECT_EQ (image.getPixelAt (downLeverTip.x, downLeverTip.y).getARGB(), panel.getPixelAt (downLeverTip.x, downLeverTip.y).getARGB());
}

TEST_F (EditorFixture, ReopeningShowsTheSameValues)
{
    {
        // The inner scope destroys this editor before the next one opens, so the reopened controls
        // must get their values from the processor.
        auto editor = openEditor();
        auto* knob = dynamic_cast<juce::Slider*> (editor->getComponentAt (92, 165));
        ASSERT_NE (knob, nullptr);
        // A synchronous notification has reached the slider's listeners when setValue returns. The
        // editor closes soon after, which an asynchronous one might not survive.
        knob->setValue (750.0, juce::sendNotificationSync);
        clickAt (*editor, { 170, 350 });
    }

    EXPECT_EQ (plainValueOf (processor, phaserDepthParamId), 750.0f);
    auto reopened = openEditor();
    auto* knob = dynamic_cast<juce::Slider*> (reopened->getComponentAt (92, 165));
    auto* colorSwitch = dynamic_cast<juce::ToggleButton*> (reopened->getComponentAt (170, 350));
    ASSERT_NE (knob, nullptr);
    ASSERT_NE (colorSwitch, nullptr);

    EXPECT_EQ (knob->getValue(), 750.0);
    EXPECT_TRUE (colorSwitch->getToggleState());
}

TEST_F (EditorFixture, OpeningAndClosingRepeatedlyLeavesNothingBehind)
{
    for (int round = 0; round < 100; ++round)
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        render (*editor);
    }

    // No editor is open now. A listener that a closed editor had left on the parameter would be
    // called here on a destroyed object.
    setPlainValue (processor, rateParamId, 2.0f);
    EXPECT_EQ (plainValueOf (processor, rateParamId), 2.0f);
}

TEST (PictureResources, SizesMatchThePngFiles)
{
    // The lever pictures need alpha to let the panel show around them, while the panel picture has
    // none.
    struct Case { const char* data; int size; int width; int height; bool alpha; };
    const Case cases[] {
        { BinaryData::ToggleSwitchUp_png, BinaryData::ToggleSwitchUp_pngSize, 79, 107, true },
        { BinaryData::ToggleSwitchDown_png, BinaryData::ToggleSwitchDown_pngSize, 86, 86, true },
        { BinaryData::VortellineGUI_png, BinaryData::VortellineGUI_pngSize, 1205, 1430, false },
    };

    for (const auto& c : cases)
    {
        const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_EQ (image.hasAlphaChannel(), c.alpha);
    }
}
