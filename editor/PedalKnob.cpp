#include "PedalKnob.h"

namespace
{
constexpr int noTextBoxWidth = 80;
constexpr int noTextBoxHeight = 20;
} // namespace

PedalKnob::PedalKnob (const juce::String& title)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, noTextBoxWidth, noTextBoxHeight);
    setTitle (title);
    setWantsKeyboardFocus (true);
}

void PedalKnob::setReadoutFormat (const ReadoutFormat& format)
{
    readoutFormat = format;
    textFromValueFunction = [this] (double value) { return readoutFormat.toText (value); };
    valueFromTextFunction = [this] (const juce::String& text) { return readoutFormat.fromText (text).value_or (getValue()); };
}

void PedalKnob::setValueAsGesture (double newValue)
{
    const ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

void PedalKnob::mouseDown (const juce::MouseEvent& e)
{
    contextClick = e.mods.isPopupMenu();

    if (contextClick)
    {
        if (onContextMenuRequest != nullptr)
            onContextMenuRequest();

        return;
    }

    dragPosition = lastMousePosition = e.position;
    Slider::mouseDown (e);
}

void PedalKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (contextClick)
        return;

    const auto scale = e.mods.isShiftDown() ? fineDragScale : 1.0;
    dragPosition += (e.position - lastMousePosition) * (float) scale;
    lastMousePosition = e.position;
    Slider::mouseDrag (e.withNewPosition (dragPosition));
}

void PedalKnob::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (contextClick, false))
        return;

    Slider::mouseUp (e);
}

void PedalKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        Slider::mouseDoubleClick (e);
}

void PedalKnob::mouseEnter (const juce::MouseEvent& e)
{
    Slider::mouseEnter (e);

    if (onHoverChange != nullptr)
        onHoverChange (true);
}

void PedalKnob::mouseExit (const juce::MouseEvent& e)
{
    Slider::mouseExit (e);

    if (onHoverChange != nullptr)
        onHoverChange (false);
}

bool PedalKnob::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey)
        moveByProportion (arrowKeyStep);
    else if (key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey)
        moveByProportion (-arrowKeyStep);
    else if (key == juce::KeyPress::pageUpKey)
        moveByProportion (pageKeyStep);
    else if (key == juce::KeyPress::pageDownKey)
        moveByProportion (-pageKeyStep);
    else
        return false;

    return true;
}

// Steps along the knob's travel, not its values, so a skewed knob steps as
// evenly as it turns; the value snaps to the parameter's interval.
void PedalKnob::moveByProportion (double step)
{
    const auto current = valueToProportionOfLength (getValue());
    const auto proportion = juce::jlimit (0.0, 1.0, current + step);

    // At an end the key does nothing, and tells the host of no gesture.
    if (! juce::exactlyEqual (proportion, current))
        setValueAsGesture (proportionOfLengthToValue (proportion));
}

void PedalKnob::focusGained (FocusChangeType cause)
{
    Slider::focusGained (cause);

    if (onFocusChange != nullptr)
        onFocusChange (cause);
}

void PedalKnob::focusLost (FocusChangeType cause)
{
    Slider::focusLost (cause);

    if (onFocusChange != nullptr)
        onFocusChange (cause);
}
