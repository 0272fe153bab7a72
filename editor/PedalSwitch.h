#pragma once

#include "ReadoutFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A switch of the pedal (the Color toggle, the footswitch): a click or Space
// flips it, a right-click asks for the control's menu instead. It draws
// nothing itself; the editor paints the picture of its position.
class PedalSwitch : public juce::ToggleButton
{
public:
    explicit PedalSwitch (const juce::String& title);

    const ReadoutFormat& getReadoutFormat() const noexcept { return readoutFormat; }

    std::function<void()> onContextMenuRequest;
    // Told true when the pointer comes over the control, false when it leaves.
    std::function<void (bool)> onHoverChange;
    // Told when the control gains or loses the keyboard focus, and how.
    std::function<void (FocusChangeType)> onFocusChange;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    void hoverChanged (bool hovering);

    ReadoutFormat readoutFormat;
    bool contextClick = false;
};
