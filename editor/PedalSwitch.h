#pragma once

#include "PedalControl.h"
#include "ReadoutFormat.h"

// A switch of the pedal (the Color toggle, the footswitch): a click or Space
// flips it, a right-click asks for the control's menu instead. It draws
// nothing itself; the editor paints the picture of its position.
class PedalSwitch : public juce::ToggleButton,
                    public PedalControl
{
public:
    explicit PedalSwitch (const juce::String& title);

    juce::String shownValue() const override;
    bool takeTypedValue (const juce::String& text) override;
    void resetToDefaultOf (const juce::RangedAudioParameter& parameter) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    ReadoutFormat readoutFormat;
    bool contextClick = false;
};
