#pragma once

#include "HostViewResizer.h"
#include "MyLookAndFeel.h"
#include "PedalKnob.h"
#include "PedalPreferences.h"
#include "PedalSwitch.h"
#include "PedalZoom.h"
#include "ValueEntry.h"
#include "ValueReadout.h"
#include "WrapperViewResizer.h"

#include "presets/FactoryPreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VortellineAudioProcessor;

// The pedal window: a panel picture with three pointer knobs, the Color
// switch and the footswitch, each bound to its parameter. It never touches
// the engine. A control shows its value beside it while the pointer rests on
// it or turns it, takes the keyboard (Tab moves between the controls, Escape
// back to the panel), and opens a menu on a right-click, Shift+F10 or the
// menu key: the host's items for its parameter, then "Type a value..." and
// "Reset to default". The panel's own menu offers the pedal's sizes and the
// factory presets. At every size the whole pedal, its hit areas too, is
// drawn through one scale from its 401 x 477 layout.
class VortellineAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    // At 100 %, the pedal's own layout.
    static constexpr int editorWidth = PedalZoom::baseWidth;
    static constexpr int editorHeight = PedalZoom::baseHeight;

    static const juce::String typeValueItemText;
    static const juce::String resetItemText;
    static const juce::String sizeMenuText;
    static const juce::String presetsMenuText;

    VortellineAudioProcessorEditor (VortellineAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~VortellineAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The menu a right-click on one of the controls opens.
    juce::PopupMenu createContextMenu (juce::Component& control);

    // The panel's menu: "Size", while a resizer is plugged in, and "Presets".
    juce::PopupMenu createPedalMenu();

    // The format's way of asking its host for another size; nullptr takes it
    // out. It must outlive the editor or be taken out first. The first one
    // brings the size the user chose last.
    void setHostViewResizer (HostViewResizer* resizer);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Where a control's readout and keyboard focus mark go, and the
    // parameter a host's menu for it is about.
    struct ControlPlace
    {
        juce::Component* component;
        PedalControl* control;
        juce::RangedAudioParameter* parameter;
        juce::Point<int> readoutCentre;
        juce::Point<float> markCentre;
        float markRadius;
    };

    void setupKnob (PedalKnob& knob, int centreX, int centreY);
    void setupSwitch (PedalSwitch& pedalSwitch, juce::Rectangle<int> bounds);
    template <typename Control>
    void connectControl (Control& control, juce::RangedAudioParameter* parameter,
                         juce::Point<int> readoutCentre, juce::Point<float> markCentre, float markRadius);
    const ControlPlace* placeOf (const juce::Component* component) const;
    const ControlPlace* focusedPlace() const;

    void showContextMenu (juce::Component& component);
    void showPedalMenu (juce::Rectangle<int> screenArea);
    void showMenuOfFocus();
    void chooseSize (int percent);
    bool showSize (int percent, bool askHost);
    void choosePreset (const FactoryPreset& preset);
    bool holdsPreset (const FactoryPreset& preset) const;
    juce::AffineTransform pedalTransform() const;
    void openValueEntry (const ControlPlace& place);
    bool submitTypedValue (const ControlPlace& place, const juce::String& text);

    void setHovered (juce::Component& component, bool hovering);
    const ControlPlace* placeForReadout() const;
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

    const PedalPreferences preferences = PedalPreferences::forThisUser();
    WrapperViewResizer wrapperViewResizer { *this };
    HostViewResizer* hostViewResizer = nullptr;

    // In keyboard focus order; filled by the constructor and fixed after it,
    // so pointers to its places stay good as long as the editor lives.
    std::vector<ControlPlace> places;
    const ControlPlace* hoveredPlace = nullptr;
    const ControlPlace* entryPlace = nullptr;
    juce::String entryProblem;
    bool focusMarkShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortellineAudioProcessorEditor)
};
