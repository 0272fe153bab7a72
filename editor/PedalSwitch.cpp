/*
 * Turns Space, typed text and resets into toggle-state changes that are notified synchronously, so
 * listeners have run before the call returns. Each press is sorted once, in mouseDown, and
 * contextClick carries that choice through the drag to the release. Hover and focus events go to
 * the base button first, then to PedalControl.
 */
#include "PedalSwitch.h"

namespace
{
constexpr double onFrom = 0.5;
} // namespace

PedalSwitch::PedalSwitch (const juce::String& title)
    : readoutFormat (ReadoutFormat::toggle (title))
{
    setClickingTogglesState (true);
    setTitle (title);
    setWantsKeyboardFocus (true);
}

juce::String PedalSwitch::shownValue() const
{
    return readoutFormat.toText (getToggleState() ? 1.0 : 0.0);
}

bool PedalSwitch::takeTypedValue (const juce::String& text)
{
    // "Color on" on a switch titled "Color" gives 1.0 and turns it on; "maybe" gives no value, so
    // the state stays and the caller gets false.
    const auto value = readoutFormat.fromText (text);

    if (value.has_value())
        setToggleState (*value >= onFrom, juce::sendNotificationSync);

    return value.has_value();
}

void PedalSwitch::resetToDefaultOf (const juce::RangedAudioParameter& parameter)
{
    // The parameter's default is normalised to 0..1, so it splits at the same 0.5.
    setToggleState (parameter.getDefaultValue() >= onFrom, juce::sendNotificationSync);
}

void PedalSwitch::mouseDown (const juce::MouseEvent& e)
{
    contextClick = e.mods.isPopupMenu();

    if (! contextClick)
    {
        ToggleButton::mouseDown (e);
        return;
    }

    contextMenuRequested();
}

void PedalSwitch::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one step; the base gets no release for a press it never saw.
    if (! std::exchange (contextClick, false))
        ToggleButton::mouseUp (e);
}

void PedalSwitch::mouseDrag (const juce::MouseEvent& e)
{
    if (! contextClick)
        ToggleButton::mouseDrag (e);
}

void PedalSwitch::mouseEnter (const juce::MouseEvent& e)
{
    ToggleButton::mouseEnter (e);
    hoverChanged (true);
}

void PedalSwitch::mouseExit (const juce::MouseEvent& e)
{
    ToggleButton::mouseExit (e);
    hoverChanged (false);
}

// Space flips the switch at once, the way a click does, so the parameter
// change reaches the host as one gesture.
bool PedalSwitch::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        setToggleState (! getToggleState(), juce::sendNotificationSync);
        return true;
    }

    return ToggleButton::keyPressed (key);
}

void PedalSwitch::focusGained (FocusChangeType cause)
{
    ToggleButton::focusGained (cause);
    keyboardFocusChanged (cause);
}

void PedalSwitch::focusLost (FocusChangeType cause)
{
    ToggleButton::focusLost (cause);
    keyboardFocusChanged (cause);
}
