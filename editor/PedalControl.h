#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What the editor asks of each control of the pedal, knob or switch alike:
// its value as the readout shows it, a typed value, its default. And what
// the control tells the editor: the pointer over it, the keyboard focus, a
// right-click asking for its menu.
class PedalControl
{
public:
    virtual ~PedalControl() = default;

    virtual juce::String shownValue() const = 0;

    // Moves the control to a value typed in the units shown, as one gesture.
    // Text that is not a value moves nothing and gives false.
    virtual bool takeTypedValue (const juce::String& text) = 0;

    virtual void resetToDefaultOf (const juce::RangedAudioParameter& parameter) = 0;

    std::function<void()> onContextMenuRequest;
    // Told true when the pointer comes over the control, false when it leaves.
    std::function<void (bool)> onHoverChange;
    // Told when the control gains or loses the keyboard focus, and how.
    std::function<void (juce::Component::FocusChangeType)> onFocusChange;

protected:
    void contextMenuRequested() const;
    void hoverChanged (bool hovering) const;
    void keyboardFocusChanged (juce::Component::FocusChangeType cause) const;
};
