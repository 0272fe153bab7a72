/*
 * Opens a text field with the current value selected and ends every visit through close(). Return
 * closes it only when onSubmit accepts the text; Escape and a lost focus close it without
 * submitting. onClose then tells the owner.
 */
#include "ValueEntry.h"

#include "ValueReadout.h"

ValueEntry::ValueEntry()
{
    setComponentID ("valueEntry");
    setJustification (juce::Justification::centred);
    setIndents (4, 3);
    setColour (juce::TextEditor::backgroundColourId, ValueReadout::plateColour);
    setColour (juce::TextEditor::textColourId, ValueReadout::inkColour);
    setColour (juce::TextEditor::outlineColourId, ValueReadout::rimColour);
    setColour (juce::TextEditor::focusedOutlineColourId, ValueReadout::inkColour);
    setColour (juce::TextEditor::highlightColourId, ValueReadout::rimColour);
    setColour (juce::TextEditor::highlightedTextColourId, ValueReadout::inkColour);
    setColour (juce::CaretComponent::caretColourId, ValueReadout::inkColour);
    setVisible (false);
}

void ValueEntry::open (const juce::String& currentText, juce::Point<int> centre)
{
    // The font applies to text inserted after it, so it is set before setText.
    setFont (typeface->plateFont());
    setText (currentText, juce::dontSendNotification);
    setBounds (juce::Rectangle<int> (width, ValueReadout::height + 2).withCentre (centre));
    setVisible (true);
    selectAll();
    grabKeyboardFocus();
}

void ValueEntry::escapePressed()
{
    close();
}

void ValueEntry::focusLost (FocusChangeType cause)
{
    TextEditor::focusLost (cause);
    close();
}

void ValueEntry::close()
{
    // Hiding the field while it has the focus makes focusLost call this again; the check keeps
    // onClose to one call per opening.
    if (! isVisible())
        return;

    setVisible (false);

    if (onClose != nullptr)
        onClose();
}

// A text that is not a value leaves the field open, selected, for another try.
void ValueEntry::returnPressed()
{
    if (onSubmit != nullptr && onSubmit (getText()))
        close();
    else
        selectAll();
}
