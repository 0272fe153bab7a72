#pragma once

#include "MyLookAndFeel.h"
#include "PedalKnob.h"
#include "PedalSwitch.h"
#include "ValueEntry.h"
#include "ValueReadout.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VortellineAudioProcessor;

// The pedal window: a fixed panel picture with three pointer knobs, the Color
// switch and the footswitch, each bound to its parameter. It never touches
// the engine. A control shows its value beside it while the pointer rests on
// it or turns it, takes the keyboard (Tab moves between the controls), and
// opens a menu on a right-click: the host's items for its parameter, then
// "Type a value..." and "Reset to default".
class VortellineAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 401;
    static constexpr int editorHeight = 477;

    static const juce::String typeValueItemText;
    static const juce::String resetItemText;

    VortellineAudioProcessorEditor (VortellineAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~VortellineAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The menu a right-click on one of the controls opens.
    juce::PopupMenu createContextMenu (juce::Component& control);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Where a control's readout and keyboard focus mark go, and the
    // parameter a host's menu for it is about.
    struct ControlPlace
    {
        juce::Component* control;
        juce::AudioProcessorParameter* parameter;
        juce::Point<int> readoutCentre;
        juce::Point<float> markCentre;
        float markRadius;
    };

    void setupKnob (juce::Slider& knob, int centreX, int centreY);
    void setupSwitch (PedalSwitch& pedalSwitch, juce::Rectangle<int> bounds);
    void connectControl (juce::Component& control, juce::AudioProcessorParameter* parameter,
                         juce::Point<int> readoutCentre, juce::Point<float> markCentre, float markRadius);
    const ControlPlace* placeOf (const juce::Component* control) const;
    const ControlPlace* focusedPlace() const;

    void showContextMenu (juce::Component& control);
    void openValueEntry (juce::Component& control);
    bool submitTypedValue (juce::Component& control, const juce::String& text);
    static void resetToDefault (juce::Component& control, const juce::AudioProcessorParameter& parameter);
    static juce::String valueTextOf (const juce::Component& control);

    void setHovered (juce::Component& control, bool hovering);
    juce::Component* controlForReadout() const;
    void refreshReadout();
    void moveFocus (int step);
    void keyboardFocusChanged (FocusChangeType cause);

    VortellineAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    PedalKnob rateKnob { "Rate" };
    PedalKnob phaserDepthKnob { "Phaser Depth" };
    PedalKnob chorusDepthKnob { "Chorus Depth" };
    PedalSwitch colorSwitch { "Color" };
    PedalSwitch footswitch { "Bypass" };
    ValueReadout readout;
    ValueEntry valueEntry;
    MyLookAndFeel myLookAndFeel;

    std::unique_ptr<SliderAttachment> rateAttachment;
    std::unique_ptr<SliderAttachment> phaserDepthAttachment;
    std::unique_ptr<SliderAttachment> chorusDepthAttachment;
    std::unique_ptr<ButtonAttachment> colorAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> bypassAttachment;

    juce::Image switchUpImage;
    juce::Image switchDownImage;
    juce::Image backgroundImage;
    juce::Image ledDarkImage;

    std::vector<ControlPlace> places; // in keyboard focus order
    juce::Component* hoveredControl = nullptr;
    juce::Component* entryControl = nullptr;
    juce::String entryProblem;
    bool focusMarkShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortellineAudioProcessorEditor)
};
