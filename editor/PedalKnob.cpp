/*
 * Filters what reaches the slider underneath and adds the pedal's own ways of setting a value.
 * Typed values, defaults and keys all end in setValueAsGesture, which frames the change as a drag
 * would. Mouse presses go to the slider unless they ask for the menu, and drags reach it at a
 * position scaled for fine control. Hover and focus changes are passed to both the slider and the
 * editor's callbacks.
 */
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
    // Both functions read the member when called, so a later format takes effect at once. Text
    // that cannot be read gives the current value, which leaves the knob where it is.
    textFromValueFunction = [this] (double value) { return readoutFormat.toText (value); };
    valueFromTextFunction = [this] (const juce::String& text) { return readoutFormat.fromText (text).value_or (getValue()); };
}

// A value the knob already holds is no change: the host hears of no gesture.
void PedalKnob::setValueAsGesture (double newValue)
{
    // Snapping comes before the comparison: with steps of 0.1, asking for 0.52 at 0.5 changes
    // nothing.
    if (juce::exactlyEqual (getNormalisableRange().snapToLegalValue (newValue), getValue()))
        return;

    // The value is sent synchronously so that it arrives before the gesture closes at the end of
    // this scope.
    const ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

juce::String PedalKnob::shownValue() const
{
    return readoutFormat.toText (getValue());
}

// The knob's range and steps apply to a typed value as to a turned one.
bool PedalKnob::takeTypedValue (const juce::String& text)
{
    const auto value = readoutFormat.fromText (text);

    if (value.has_value())
        setValueAsGesture (*value);

    return value.has_value();
}

void PedalKnob::resetToDefaultOf (const juce::RangedAudioParameter& parameter)
{
    // The parameter keeps its default as a proportion from 0 to 1, while the knob works in plain
    // values.
    setValueAsGesture (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}

void PedalKnob::mouseDown (const juce::MouseEvent& e)
{
    // Remembered for the whole press, so the slider gets no drag or release for a press it never
    // saw.
    contextClick = e.mods.isPopupMenu();

    if (contextClick)
    {
        contextMenuRequested();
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
    // With Shift held, a move of 10 pixels adds 1 to the drag position.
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
    hoverChanged (true);
}

void PedalKnob::mouseExit (const juce::MouseEvent& e)
{
    Slider::mouseExit (e);
    hoverChanged (false);
}

bool PedalKnob::keyPressed (const juce::KeyPress& key)
{
    // Left unhandled, so that key combinations can still serve as shortcuts elsewhere.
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
    // From 0.95 of the travel, Page Up would reach 1.05 and is held to 1.0.
    const auto current = valueToProportionOfLength (getValue());
    const auto proportion = juce::jlimit (0.0, 1.0, current + step);

    // At an end the key does nothing, and tells the host of no gesture.
    if (! juce::exactlyEqual (proportion, current))
        setValueAsGesture (proportionOfLengthToValue (proportion));
}

void PedalKnob::focusGained (FocusChangeType cause)
{
    Slider::focusGained (cause);
    keyboardFocusChanged (cause);
}

void PedalKnob::focusLost (FocusChangeType cause)
{
    Slider::focusLost (cause);
    keyboardFocusChanged (cause);
}
