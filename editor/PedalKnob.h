#pragma once

#include "PedalControl.h"
#include "ReadoutFormat.h"

// One of the pedal's knobs: turned by dragging up and down, ten times more
// finely with Shift held, stepped by the wheel and the keys; a right-click
// asks for the control's menu instead of turning it.
class PedalKnob : public juce::Slider,
                  public PedalControl
{
public:
    static constexpr double fineDragScale = 0.1;
    static constexpr double arrowKeyStep = 0.01;  // of the knob's travel
    static constexpr double pageKeyStep = 0.1;    // of the knob's travel

    explicit PedalKnob (const juce::String& title);

    // Shows values in the format's units, to the readout and to screen
    // readers alike, and reads typed ones back in them.
    void setReadoutFormat (const ReadoutFormat& format);

    // Moves the knob the way a drag does, so the host gets one gesture; none
    // when the knob holds that value already.
    void setValueAsGesture (double newValue);

    juce::String shownValue() const override;
    bool takeTypedValue (const juce::String& text) override;
    void resetToDefaultOf (const juce::RangedAudioParameter& parameter) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    void moveByProportion (double step);

    ReadoutFormat readoutFormat = ReadoutFormat::rate();

    // Where the drag would be had every move been made at the current
    // fineness; the slider turns by it, so pressing or releasing Shift
    // mid-drag changes the speed without a jump.
    juce::Point<float> dragPosition, lastMousePosition;
    bool contextClick = false;
};
