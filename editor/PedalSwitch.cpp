#include "PedalSwitch.h"

PedalSwitch::PedalSwitch (const juce::String& title)
    : readoutFormat (ReadoutFormat::toggle (title))
{
    setClickingTogglesState (true);
    setTitle (title);
    setWantsKeyboardFocus (true);
}

void PedalSwitch::mouseDown (const juce::MouseEvent& e)
{
    contextClick = e.mods.isPopupMenu();

    if (! contextClick)
    {
        ToggleButton::mouseDown (e);
        return;
    }

    if (onContextMenuRequest != nullptr)
        onContextMenuRequest();
}

void PedalSwitch::mouseUp (const juce::MouseEvent& e)
{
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

void PedalSwitch::hoverChanged (bool hovering)
{
    if (onHoverChange != nullptr)
        onHoverChange (hovering);
}

void PedalSwitch::focusGained (FocusChangeType cause)
{
    ToggleButton::focusGained (cause);

    if (onFocusChange != nullptr)
        onFocusChange (cause);
}

void PedalSwitch::focusLost (FocusChangeType cause)
{
    ToggleButton::focusLost (cause);

    if (onFocusChange != nullptr)
        onFocusChange (cause);
}
