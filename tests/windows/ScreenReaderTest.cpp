// The editor in a window under Wine, read the way a screen reader reaches it
// on Windows: through UI Automation, from the window's WM_GETOBJECT answer,
// with the events the editor raises as the UI Automation core receives them.
// The names, roles and values are the in-process test's table.

#include "EditorWindowFixture.h"
#include "UiaElement.h"
#include "support/ScreenReaderTable.h"
#include "uiarecorder/UiaRecorder.h"

#include <algorithm>

namespace
{
std::wstring wide (const std::string& text)
{
    return { text.begin(), text.end() };
}

int controlTypeOf (screenReaderTable::Role role)
{
    return role == screenReaderTable::Role::slider ? UIA_SliderControlTypeId : UIA_CheckBoxControlTypeId;
}

// The names of the elements the editor has raised an event or a property
// change for since the last call, in order.
std::vector<std::wstring> takeRecordedEvents (EVENTID event, PROPERTYID property = 0)
{
    std::vector<std::wstring> names;

    for (int i = 0; i < UiaRecorderEventCount(); ++i)
    {
        RecordedUiaEvent recorded {};

        if (! UiaRecorderEventAt (i, &recorded))
            continue;

        UiaElement::Provider provider;
        provider.Attach (recorded.provider);

        if (recorded.event == event && recorded.property == property)
            names.push_back (UiaElement (provider).name());
    }

    UiaRecorderClearEvents();
    return names;
}

void sendShift (bool down)
{
    INPUT input {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_SHIFT;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput (1, &input, sizeof (input));
}

struct ScreenReaderFixture : public EditorWindowFixture
{
    void SetUp() override
    {
        EditorWindowFixture::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        root = UiaElement::rootOf (window->pluginWindow());
        ASSERT_TRUE (root.has_value()) << "the editor's window offers no UI Automation root";
        UiaRecorderClearEvents();
    }

    std::optional<UiaElement> elementNamed (const std::string& title) const
    {
        for (const auto& element : root->subtree())
            if (element.name() == wide (title))
                return element;

        return std::nullopt;
    }

    std::wstring focusedName() const
    {
        const auto focused = root->focusedElement();
        return focused.has_value() ? focused->name() : L"(nothing)";
    }

    // Tab as Windows hands it to the window with the keyboard focus; Shift
    // held as the keyboard holds it, which the framework asks for.
    void pressTab (bool withShift = false)
    {
        if (withShift)
            sendShift (true);

        auto* target = GetFocus();
        constexpr LPARAM firstPress = 1, release = 0xc0000001;
        PostMessageW (target, WM_KEYDOWN, VK_TAB, firstPress);
        PostMessageW (target, WM_KEYUP, VK_TAB, release);
        window->runMessagesFor (settlingTime);

        if (withShift)
            sendShift (false);
    }

    // The framework raises a focus change for the control that loses the
    // focus too; a screen reader follows the last one.
    static std::wstring lastFocusChangeRaised()
    {
        const auto raised = takeRecordedEvents (UIA_AutomationFocusChangedEventId);
        return raised.empty() ? L"(none)" : raised.back();
    }

    std::optional<UiaElement> root;
};

const std::vector<std::wstring> focusOrder { L"Rate", L"Phaser Depth", L"Chorus Depth", L"Color", L"Bypass" };
} // namespace

TEST_F (ScreenReaderFixture, TheTreeHoldsEachControlWithItsNameRoleAndValue)
{
    setValues ({ "", "", screenReaderTable::rateHz, 2000.0f, screenReaderTable::chorusDepthSeconds, false });
    setNormalisedValue ("Bypass", 1.0);
    window->runMessagesFor (settlingTime);

    for (const auto& c : screenReaderTable::controls)
    {
        SCOPED_TRACE (c.title);
        const auto element = elementNamed (c.title);
        ASSERT_TRUE (element.has_value());
        EXPECT_EQ (element->controlType(), controlTypeOf (c.role));
        EXPECT_EQ (element->value(), wide (c.value));

        if (c.role == screenReaderTable::Role::toggleButton)
            EXPECT_EQ (element->toggleState(), std::string (c.value) == "On" ? ToggleState_On : ToggleState_Off);
    }
}

TEST_F (ScreenReaderFixture, AValueSetThroughUiAutomationTurnsTheKnobAndIsAnnounced)
{
    struct Case
    {
        const char* title;
        double centreX, centreY;
        std::optional<std::wstring> text; // through the value pattern, or else
        double number;                    // through the range value pattern
        float FactoryPreset::*value;
        float expected;
        const wchar_t* readBack;
    };

    const Case cases[] {
        { "Rate", 342.5, 113.5, L"1.5 Hz", 0.0, &FactoryPreset::rateHz, 1.5f, L"1.50 Hz" },
        { "Phaser Depth", 92.5, 165.5, L"1.2 kHz", 0.0, &FactoryPreset::phaserDepthHz, 1200.0f, L"1200 Hz" },
        { "Chorus Depth", 99.5, 262.5, std::nullopt, 0.03, &FactoryPreset::chorusDepthSeconds, 0.03f, L"30.0 ms" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto element = elementNamed (c.title);
        ASSERT_TRUE (element.has_value());

        EXPECT_TRUE (c.text.has_value() ? element->setValue (*c.text) : element->setRangeValue (c.number));
        window->runMessagesFor (settlingTime);

        EXPECT_NEAR (values().*c.value, c.expected, c.expected * 1.0e-6f);
        EXPECT_EQ (element->value(), std::wstring (c.readBack));
        EXPECT_NEAR (element->rangeValue().value_or (-1.0), c.expected, c.expected * 1.0e-6);
        EXPECT_TRUE (showsPointerAt (c.centreX, c.centreY, normalisedValueOf (c.title)));

        const auto announced = takeRecordedEvents (UIA_AutomationPropertyChangedEventId, UIA_RangeValueValuePropertyId);
        EXPECT_NE (std::find (announced.begin(), announced.end(), wide (c.title)), announced.end())
            << "no change of its value raised";
    }
}

TEST_F (ScreenReaderFixture, TheTogglePatternFlipsTheSwitches)
{
    // The Color lever, and the LED beside the footswitch.
    const struct
    {
        const char* title;
        RECT drawnArea;
    } cases[] { { "Color", { 132, 320, 160, 361 } }, { "Bypass", { 290, 262, 312, 284 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto element = elementNamed (c.title);
        ASSERT_TRUE (element.has_value());
        const auto before = WindowPicture::of (window->pluginWindow());

        EXPECT_TRUE (element->toggle());
        window->runMessagesFor (settlingTime);

        EXPECT_EQ (normalisedValueOf (c.title), 1.0);
        EXPECT_EQ (element->toggleState(), ToggleState_On);
        EXPECT_EQ (element->value(), std::wstring (L"On"));
        EXPECT_FALSE (WindowPicture::of (window->pluginWindow()).sameInArea (before, c.drawnArea));
    }
}

TEST_F (ScreenReaderFixture, TabMovesTheFocusAndTheScreenReaderIsTold)
{
    // A click on the window gives it the keyboard, as a user's does: the
    // pedal's panel takes it (its menu is a key away), and Tab goes round
    // the controls from the first.
    SetFocus (window->pluginWindow());
    window->runMessagesFor (settlingTime);
    EXPECT_EQ (focusedName(), L"Vortelline") << "the panel has the keyboard";
    auto position = focusOrder.size() - 1;
    takeRecordedEvents (UIA_AutomationFocusChangedEventId);

    for (size_t press = 1; press <= 2 * focusOrder.size(); ++press)
    {
        SCOPED_TRACE ("Tab number " + std::to_string (press));
        pressTab();
        position = (position + 1) % focusOrder.size();
        const auto& expected = focusOrder[position];

        EXPECT_EQ (focusedName(), expected);
        EXPECT_EQ (lastFocusChangeRaised(), expected);
        const auto element = elementNamed (std::string (expected.begin(), expected.end()));
        ASSERT_TRUE (element.has_value());
        EXPECT_TRUE (element->hasKeyboardFocus());
    }

    pressTab (true);
    const auto& previous = focusOrder[(position + focusOrder.size() - 1) % focusOrder.size()];
    EXPECT_EQ (focusedName(), previous) << "Shift+Tab goes back";
    EXPECT_EQ (lastFocusChangeRaised(), previous);
}
