#include "VortellineAudioProcessorEditor.h"

#include "BinaryData.h"
#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

namespace
{
constexpr int knobSize = 77;
constexpr double knobHalfSize = 38.5;
constexpr int textBoxWidth = 80;
constexpr int textBoxHeight = 20;

const juce::Rectangle<int> colorSwitchBounds { 140, 325, 33, 33 };
const juce::Rectangle<float> switchUpArea { 134.0f, 320.0f, 26.0f, 35.0f };
const juce::Rectangle<float> switchDownArea { 132.0f, 333.0f, 28.0f, 28.0f };

struct KnobCentre
{
    int x, y;
};

constexpr KnobCentre rateCentre { 343, 114 };
constexpr KnobCentre phaserDepthCentre { 93, 166 };
constexpr KnobCentre chorusDepthCentre { 100, 263 };

void drawWhole (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (image.isValid())
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace

VortellineAudioProcessorEditor::VortellineAudioProcessorEditor (VortellineAudioProcessor& owner,
                                                                juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (owner),
      audioProcessor (owner),
      valueTreeState (state)
{
    setupKnob (rateKnob, rateCentre.x, rateCentre.y);
    setupKnob (phaserDepthKnob, phaserDepthCentre.x, phaserDepthCentre.y);
    setupKnob (chorusDepthKnob, chorusDepthCentre.x, chorusDepthCentre.y);

    colorSwitch.setClickingTogglesState (true);
    colorSwitch.setBounds (colorSwitchBounds);
    addAndMakeVisible (colorSwitch);
    colorSwitch.onClick = [this] { repaint(); };

    rateAttachment = std::make_unique<SliderAttachment> (valueTreeState, rateParamId, rateKnob);
    phaserDepthAttachment = std::make_unique<SliderAttachment> (valueTreeState, phaserDepthParamId, phaserDepthKnob);
    chorusDepthAttachment = std::make_unique<SliderAttachment> (valueTreeState, chorusDepthParamId, chorusDepthKnob);
    colorAttachment = std::make_unique<ButtonAttachment> (valueTreeState, colorParamId, colorSwitch);

    switchUpImage = juce::ImageCache::getFromMemory (BinaryData::ToggleSwitchUp_png, BinaryData::ToggleSwitchUp_pngSize);
    switchDownImage = juce::ImageCache::getFromMemory (BinaryData::ToggleSwitchDown_png, BinaryData::ToggleSwitchDown_pngSize);
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::VortellineGUI_png, BinaryData::VortellineGUI_pngSize);

    setLookAndFeel (&myLookAndFeel);
    setSize (editorWidth, editorHeight);
}

VortellineAudioProcessorEditor::~VortellineAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void VortellineAudioProcessorEditor::setupKnob (juce::Slider& knob, int centreX, int centreY)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, textBoxWidth, textBoxHeight);
    addAndMakeVisible (knob);
    knob.setBounds ((int) (centreX - knobHalfSize), (int) (centreY - knobHalfSize), knobSize, knobSize);
}

void VortellineAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    drawWhole (g, backgroundImage, getLocalBounds().toFloat());

    if (colorSwitch.getToggleState())
        drawWhole (g, switchUpImage, switchUpArea);
    else
        drawWhole (g, switchDownImage, switchDownArea);
}

void VortellineAudioProcessorEditor::resized()
{
}
