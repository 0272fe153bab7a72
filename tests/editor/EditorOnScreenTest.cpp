#include "EditorFixture.h"
#include "editor/ValueReadout.h"
#include "processor/ParameterIds.h"
#include "support/ScreenReaderTable.h"

#include <cstdlib>

namespace
{
const juce::Point<int> ratePoint { 342, 113 };

// The editor in a window of its own, as a host shows it, so that keyboard
// focus and screen readers work as they do for a user. Without a display the
// tests skip, unless the test command asks for one (VORTELLINE_REQUIRE_DISPLAY).
struct EditorOnScreen : public EditorFixture
{
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            if (std::getenv ("VORTELLINE_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display to open the editor on";

            GTEST_SKIP() << "no display to open the editor on";
        }

        editor = openEditor();
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    // A key as the window hands it on: to the focused control, then up
    // through its parents until one takes it.
    bool press (int keyCode, juce::ModifierKeys modifiers = {})
    {
        return editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, modifiers, 0));
    }

    static juce::String focusedTitle()
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getTitle() : juce::String ("(nothing)");
    }

    ValueReadout& readout() { return *dynamic_cast<ValueReadout*> (editor->findChildWithID ("valueReadout")); }

    std::unique_ptr<VortellineAudioProcessorEditor> editor;
};

const juce::StringArray focusOrder { "Rate", "Phaser Depth", "Chorus Depth", "Color", "Bypass" };
} // namespace

TEST_F (EditorOnScreen, TabAndShiftTabGoRoundTheControls)
{
    for (int round = 0; round < 2 * focusOrder.size(); ++round)
    {
        ASSERT_TRUE (press (juce::KeyPress::tabKey));
        EXPECT_EQ (focusedTitle(), focusOrder[round % focusOrder.size()]) << "Tab number " << round + 1;
    }

    for (int back = focusOrder.size() - 2; back >= -1; --back)
    {
        ASSERT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (focusedTitle(), focusOrder[(back + focusOrder.size()) % focusOrder.size()]);
    }
}

TEST_F (EditorOnScreen, KeyboardFocusIsMarkedAndShowsTheValue)
{
    const auto unmarked = render (*editor);
    // A point of the ring around the Rate knob, on bare panel.
    const juce::Point<int> onRing { 342 + 28, 113 };

    press (juce::KeyPress::tabKey);
    const auto marked = render (*editor);

    EXPECT_NE (marked.getPixelAt (onRing.x, onRing.y), unmarked.getPixelAt (onRing.x, onRing.y));
    EXPECT_GT (marked.getPixelAt (onRing.x, onRing.y).getBrightness(), 0.7f);
    EXPECT_TRUE (readout().isVisible());
    EXPECT_EQ (readout().getText(), "0.09 Hz");

    press (juce::KeyPress::tabKey);
    const auto moved = render (*editor);
    EXPECT_EQ (moved.getPixelAt (onRing.x, onRing.y), unmarked.getPixelAt (onRing.x, onRing.y));
    EXPECT_EQ (readout().getText(), "2000 Hz");
}

TEST_F (EditorOnScreen, KeysReachTheFocusedControlThroughTheWindow)
{
    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (press (juce::KeyPress::pageUpKey));
    EXPECT_GT (plainValueOf (processor, rateParamId), 0.09f);
    EXPECT_EQ (readout().getText(), juce::String (plainValueOf (processor, rateParamId), 2) + " Hz");

    for (int i = 0; i < 3; ++i)
        press (juce::KeyPress::tabKey);

    ASSERT_EQ (focusedTitle(), "Color");
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_EQ (plainValueOf (processor, colorParamId), 1.0f);
    EXPECT_EQ (readout().getText(), "Color on");

    press (juce::KeyPress::tabKey);
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    EXPECT_TRUE (processor.getBypassParameter()->get());
    EXPECT_EQ (readout().getText(), "Bypass on");
}

TEST_F (EditorOnScreen, ScreenReadersGetEachControlsTitleRoleAndValue)
{
    setPlainValue (processor, rateParamId, screenReaderTable::rateHz);
    setPlainValue (processor, chorusDepthParamId, screenReaderTable::chorusDepthSeconds);
    processor.getBypassParameter()->setValueNotifyingHost (1.0f);

    for (const auto& c : screenReaderTable::controls)
    {
        SCOPED_TRACE (c.title);
        auto* handler = editor->getComponentAt (c.x, c.y)->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getRole(), c.role == screenReaderTable::Role::slider ? juce::AccessibilityRole::slider
                                                                                : juce::AccessibilityRole::toggleButton);
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), c.value);
    }

    // A screen reader sets a knob in the units it reads out.
    auto* rate = editor->getComponentAt (ratePoint)->getAccessibilityHandler();
    rate->getValueInterface()->setValueAsString ("1.5 Hz");
    EXPECT_NEAR (plainValueOf (processor, rateParamId), 1.5f, 1.0e-6f);
}
