#pragma once

#include "MyLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VortellineAudioProcessor;

// The pedal window: a fixed panel picture with three pointer knobs and the
// Color switch, each bound to its parameter. It never touches the engine.
class VortellineAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 401;
    static constexpr int editorHeight = 477;

    VortellineAudioProcessorEditor (VortellineAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~VortellineAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setupKnob (juce::Slider& knob, int centreX, int centreY);

    VortellineAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;

    juce::Slider rateKnob;
    juce::Slider phaserDepthKnob;
    juce::Slider chorusDepthKnob;
    juce::ToggleButton colorSwitch;
    MyLookAndFeel myLookAndFeel;

    std::unique_ptr<SliderAttachment> rateAttachment;
    std::unique_ptr<SliderAttachment> phaserDepthAttachment;
    std::unique_ptr<SliderAttachment> chorusDepthAttachment;
    std::unique_ptr<ButtonAttachment> colorAttachment;

    juce::Image switchUpImage;
    juce::Image switchDownImage;
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortellineAudioProcessorEditor)
};
