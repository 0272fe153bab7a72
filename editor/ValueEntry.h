#pragma once

#include "ReadoutTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The field "Type a value..." opens over a control's readout: Return offers
// the text to onSubmit, which says whether it was a value; Escape or a click
// elsewhere closes it with nothing changed.
class ValueEntry : public juce::TextEditor
{
public:
    static constexpr int width = 90;

    ValueEntry();

    void open (const juce::String& currentText, juce::Point<int> centre);
    void close();

    std::function<bool (const juce::String&)> onSubmit;
    std::function<void()> onClose;

    // At once, not through the message queue as the framework's field does,
    // so nothing is left to arrive after the field has gone.
    void returnPressed() override;
    void escapePressed() override;
    void focusLost (FocusChangeType cause) override;

private:
    juce::SharedResourcePointer<ReadoutTypeface> typeface;
};
