/*
 * Drives the editor in a window with keys, mouse clicks and accessibility calls, and checks focus,
 * menus, sizes and parameter values. SetUp() puts the editor on the desktop, which gives it the
 * window peer that press() sends keys through. A menu is inspected while open and then dismissed,
 * so the next step starts without one. Tests that expect the pedal's own menu set the host's
 * resizer first, and those that choose or keep a size remove the preferences file at the end,
 * because an editor opened later would ask for that size.
 */
#include "EditorFixture.h"
#include "editor/ValueReadout.h"
#include "processor/ParameterIds.h"
#include "PedalMenuFixture.h"
#include "editor/PedalPreferences.h"
#include "presets/FactoryPresets.h"
#include "support/ScreenReaderTable.h"

#include <cstdlib>

namespace juce::detail
{
// The framework's own step of its message loop, which a test without a
// running loop takes itself.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
// Takes messages until none is waiting; the argument makes the call return false on an empty queue
// in place of waiting for a message.
void dispatchPendingMessages()
{
    while (juce::detail::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A point on the Rate knob in the editor's coordinates at 100 %, 401 pixels wide; at other sizes
// it must be scaled first.
const juce::Point<int> ratePoint { 342, 113 };

// The editor in a window of its own, as a host shows it, so that keyboard
// focus and screen readers work as they do for a user. Without a display the
// tests skip, unless the test command asks for one (VORTELLINE_REQUIRE_DISPLAY).
struct EditorOnScreen : public EditorFixture
{
    // A failure or a skip here keeps the test body from running, so the tests may take the editor
    // and its peer as present.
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
        // The text character is 0, so a key has to be recognised by its code and modifiers. The
        // result says whether anything took it; false leaves it to the host.
        return editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, modifiers, 0));
    }

    static juce::String focusedTitle()
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused != nullptr ? focused->getTitle() : juce::String ("(nothing)");
    }

    ValueReadout& readout() { return *dynamic_cast<ValueReadout*> (editor->findChildWithID ("valueReadout")); }

    // The items of the menu on screen, as a screen reader reads them out;
    // nothing when no menu is open. The menu is closed again.
    static juce::StringArray itemsOfTheOpenMenu()
    {
        juce::StringArray titles;

        // An open popup menu is the current modal component and its items are its children. Titles
        // are copied out before the menu is dismissed; children with no accessibility handler are
        // left out.
        if (auto* menu = juce::Component::getCurrentlyModalComponent())
            for (auto* item : menu->getChildren())
                if (auto* handler = item->getAccessibilityHandler())
                    titles.add (handler->getTitle());

        juce::PopupMenu::dismissAllActiveMenus();
        return titles;
    }

    std::unique_ptr<VortellineAudioProcessorEditor> editor;
    RecordingResizer resizer;
};

// The menu key as the window system hands it to the framework, which reads
// it as it reads the arrow keys.
#if JUCE_WINDOWS
const int menuKey = 0x5d | 0x10000;
#else
const int menuKey = 0x67 | 0x10000000;
#endif
// The order counts as well as the names: the keyboard test reaches Presets by pressing down twice.
const juce::StringArray pedalMenu { "Size", "Presets" };
const juce::StringArray rateMenu { "Type a value...", "Reset to default" };

// The order Tab walks, which other tests count on: three Tabs from Rate reach Color, a fourth
// reaches Bypass.
const juce::StringArray focusOrder { "Rate", "Phaser Depth", "Chorus Depth", "Color", "Bypass" };
} // namespace

TEST_F (EditorOnScreen, TabAndShiftTabGoRoundTheControls)
{
    // Ten Tabs for five controls: Tab number 6 has round 5, and 5 % 5 = 0 expects Rate again, so
    // the wrap is covered. The walk ends on Bypass.
    for (int round = 0; round < 2 * focusOrder.size(); ++round)
    {
        ASSERT_TRUE (press (juce::KeyPress::tabKey));
        EXPECT_EQ (focusedTitle(), focusOrder[round % focusOrder.size()]) << "Tab number " << round + 1;
    }

    // Going back from Bypass, index 4, the first stop is 3, Color. At -1 the sum (-1 + 5) % 5
    // gives 4, so Shift+Tab from Rate must wrap to Bypass. Adding the size keeps the index from
    // going below zero.
    for (int back = focusOrder.size() - 2; back >= -1; --back)
    {
        ASSERT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (focusedTitle(), focusOrder[(back + focusOrder.size()) % focusOrder.size()]);
    }
}

TEST_F (EditorOnScreen, KeyboardFocusIsMarkedAndShowsTheValue)
{
    // Taken before any key, so no control is marked yet; the two later pictures are compared with
    // it at one pixel.
    const auto unmarked = render (*editor);
    // A point of the ring around the Rate knob, on bare panel.
    const juce::Point<int> onRing { 342 + 28, 113 };

    press (juce::KeyPress::tabKey);
    const auto marked = render (*editor);

    EXPECT_NE (marked.getPixelAt (onRing.x, onRing.y), unmarked.getPixelAt (onRing.x, onRing.y));
    EXPECT_GT (marked.getPixelAt (onRing.x, onRing.y).getBrightness(), 0.7f);
    EXPECT_TRUE (readout().isVisible());
    EXPECT_EQ (readout().getText(), "0.09 Hz");

    // Focus moves on to Phaser Depth, and the pixel must return to exactly its first colour: a
    // ring left behind would show here.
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
    // Built from the parameter, so the test fixes the two decimals and the unit but not how far a
    // page step goes.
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
    // The texts expected in the table belong to these settings, so they have to be in place before
    // the loop.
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
    // Comes after the loop, since it changes the rate the table expects.
    rate->getValueInterface()->setValueAsString ("1.5 Hz");
    EXPECT_NEAR (plainValueOf (processor, rateParamId), 1.5f, 1.0e-6f);
}

TEST_F (EditorOnScreen, ARightClickOnThePanelOpensThePedalsMenuAndOnAControlItsOwn)
{
    editor->setHostViewResizer (&resizer);
    const juce::Point<int> barePanel { 200, 450 };
    // Makes sure the point hits the editor itself; with a child there, the right click below would
    // prove nothing about the panel.
    ASSERT_EQ (editor->getComponentAt (barePanel), editor.get());

    editor->mouseDown (mouseEventAt (*editor, barePanel.toFloat(), 1, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (itemsOfTheOpenMenu(), pedalMenu);

    auto* knob = editor->getComponentAt (ratePoint);
    // The position is in the knob's own coordinates, not the editor's. The release follows so that
    // the click is complete before the menu is read.
    knob->mouseDown (mouseEventAt (*knob, { 10.0f, 10.0f }, 1, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    knob->mouseUp (mouseEventAt (*knob, { 10.0f, 10.0f }, 1, {}));
    EXPECT_EQ (itemsOfTheOpenMenu(), rateMenu);

    editor->mouseDown (mouseEventAt (*editor, barePanel.toFloat()));
    EXPECT_TRUE (itemsOfTheOpenMenu().isEmpty()) << "a left click opened a menu";
}

TEST_F (EditorOnScreen, ShiftF10AndTheMenuKeyOpenTheMenuOfWhatHasTheKeyboard)
{
    editor->setHostViewResizer (&resizer);

    for (const auto& key : { juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0), juce::KeyPress (menuKey) })
    {
        SCOPED_TRACE (key.getTextDescription());
        // Brings focus back to the panel, as the pass for the first key leaves it on Rate, whose
        // own menu would open instead.
        editor->grabKeyboardFocus();
        ASSERT_TRUE (editor->getPeer()->handleKeyPress (key));
        EXPECT_EQ (itemsOfTheOpenMenu(), pedalMenu);

        press (juce::KeyPress::tabKey);
        ASSERT_EQ (focusedTitle(), "Rate");
        ASSERT_TRUE (editor->getPeer()->handleKeyPress (key));
        EXPECT_EQ (itemsOfTheOpenMenu(), rateMenu);
    }

    // F10 alone, or with another modifier, is the host's.
    editor->grabKeyboardFocus();
    EXPECT_FALSE (press (juce::KeyPress::F10Key));
    EXPECT_FALSE (press (juce::KeyPress::F10Key, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (itemsOfTheOpenMenu().isEmpty());
}

TEST_F (EditorOnScreen, EscapeLeavesTheControlsForThePanel)
{
    press (juce::KeyPress::tabKey);
    ASSERT_EQ (focusedTitle(), "Rate");
    ASSERT_TRUE (readout().isVisible());

    // The first Escape is used up by leaving the control, which also hides the readout; the second
    // finds the panel focused and must pass through.
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_FALSE (readout().isVisible());

    EXPECT_FALSE (press (juce::KeyPress::escapeKey)) << "Escape on the panel is the host's";
    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedTitle(), "Rate");
}

TEST_F (EditorOnScreen, AScreenReaderFindsThePedalAndOpensItsMenu)
{
    editor->setHostViewResizer (&resizer);
    auto* handler = editor->getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Vortelline");
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::group);
    EXPECT_TRUE (handler->getCurrentState().isExpandable());

    // The call returns false when the handler offers no such action, so the menu is read after a
    // successful request.
    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::showMenu));
    EXPECT_EQ (itemsOfTheOpenMenu(), pedalMenu);
}

TEST_F (EditorOnScreen, TheKeyboardChoosesASizeAndAPresetFromThePedalsMenu)
{
    editor->setHostViewResizer (&resizer);
    const auto down = juce::KeyPress (juce::KeyPress::downKey), right = juce::KeyPress (juce::KeyPress::rightKey),
               enter = juce::KeyPress (juce::KeyPress::returnKey);
    // Each run starts from the panel with the menu key and sends the other keys through the
    // editor's peer while the menu is open. The choice takes effect through a message, so the
    // results can be checked once the queue is empty.
    const auto pressAll = [this] (std::initializer_list<juce::KeyPress> keys)
    {
        editor->grabKeyboardFocus();
        ASSERT_TRUE (editor->getPeer()->handleKeyPress (juce::KeyPress (menuKey)));

        for (const auto& key : keys)
            editor->getPeer()->handleKeyPress (key);

        // The item runs once the menu has gone.
        dispatchPendingMessages();
    };

    // "Size", into it, past 75, 100 and 125 %.
    pressAll ({ down, right, down, down, down, enter });
    // From 75 %, three steps down reach 150 %: 401 * 1.5 = 601.5, asked for as 602. Comparing the
    // whole list also shows that the host is asked just once.
    EXPECT_EQ (resizer.requests, (std::vector<std::pair<int, int>> { { 602, 716 } }));
    EXPECT_EQ (editor->getWidth(), 602);

    // "Presets", into it, to the second.
    pressAll ({ down, down, right, down, enter });
    // Opening the submenu lands on its first entry, so one step down is index 1.
    EXPECT_EQ (plainValueOf (processor, phaserDepthParamId), FactoryPresets::all()[1].phaserDepthHz);
    EXPECT_EQ (plainValueOf (processor, rateParamId), FactoryPresets::all()[1].rateHz);

    std::filesystem::remove (PedalPreferences::forThisUser().path());
}

TEST_F (EditorOnScreen, AWindowOnScreenAsksTheHostForTheSizeTheUserChoseLast)
{
    PedalPreferences::forThisUser().keepSizePercent (125);

    for (const bool takes : { true, false })
    {
        SCOPED_TRACE (takes ? "the host takes it" : "the host refuses it");
        // New for each pass, because requests add up in it.
        RecordingResizer host;
        host.accepts = takes;
        auto shown = openEditor();
        shown->addToDesktop (0);
        ASSERT_TRUE (shown->isShowing());
        // Being on screen does not change the size yet: until there is a resizer to ask, the
        // editor stays at 100 %.
        EXPECT_EQ (shown->getWidth(), 401);

        shown->setHostViewResizer (&host);
        // 401 * 1.25 = 501.25, so 501 wide. The request is the same whether or not the host
        // agrees; the width follows when it does.
        EXPECT_EQ (host.requests, (std::vector<std::pair<int, int>> { { 501, 596 } }));
        EXPECT_EQ (shown->getWidth(), takes ? 501 : 401);
    }

    std::filesystem::remove (PedalPreferences::forThisUser().path());
}

TEST_F (EditorOnScreen, TheMenusGrowWithThePedal)
{
    editor->setHostViewResizer (&resizer);
    // Gives 0 when no menu is open, which matches neither expected scale, so a missing menu fails
    // too.
    const auto scaleOfTheOpenMenu = []
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        const auto scale = menu != nullptr ? menu->getDesktopScaleFactor() : 0.0f;
        juce::PopupMenu::dismissAllActiveMenus();
        return scale;
    };

    for (const auto& [percent, scale] : { std::pair ("100 % (default)", 1.0f), std::pair ("200 %", 2.0f) })
    {
        SCOPED_TRACE (percent);
        choose (*editor, VortellineAudioProcessorEditor::sizeMenuText, percent);
        // Taken from the width the editor really has: 802 / 401 = 2 at 200 %. The panel point
        // (200, 450) then becomes (400, 900), and ratePoint becomes (684, 226).
        const auto pedalScale = (float) editor->getWidth() / 401.0f;

        editor->mouseDown (mouseEventAt (*editor, juce::Point<float> (200.0f, 450.0f) * pedalScale, 1,
                                         juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        EXPECT_FLOAT_EQ (scaleOfTheOpenMenu(), scale) << "the pedal's menu";

        auto* knob = editor->getComponentAt ((ratePoint.toFloat() * pedalScale).toInt());
        knob->mouseDown (mouseEventAt (*knob, { 10.0f, 10.0f }, 1, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
        knob->mouseUp (mouseEventAt (*knob, { 10.0f, 10.0f }, 1, {}));
        EXPECT_FLOAT_EQ (scaleOfTheOpenMenu(), scale) << "a control's menu";
    }

    std::filesystem::remove (PedalPreferences::forThisUser().path());
}
