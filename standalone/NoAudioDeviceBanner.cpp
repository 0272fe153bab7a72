/*
 * Paints a coloured strip with a thin lower edge and lays out a text label beside a button that
 * runs the callback given at construction.
 */
#include "NoAudioDeviceBanner.h"

namespace
{
// Set apart from JUCE's pale yellow notice about the muted input, which may
// show just below.
const juce::Colour bannerColour { 0xfff4c7c3 };
const juce::Colour edgeColour { 0xffa33a32 };
} // namespace

NoAudioDeviceBanner::NoAudioDeviceBanner (std::function<void()> onSettingsRequested)
{
    // Holds because paint() fills the whole bounds; a gap left there would show stale pixels.
    setOpaque (true);
    message.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.onClick = std::move (onSettingsRequested);
    addAndMakeVisible (message);
    addAndMakeVisible (settingsButton);
}

void NoAudioDeviceBanner::setMessage (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

juce::String NoAudioDeviceBanner::getMessage() const
{
    return message.getText();
}

void NoAudioDeviceBanner::paint (juce::Graphics& g)
{
    // Taking the bottom row off the area first keeps the second fill from covering the edge.
    auto area = getLocalBounds();
    g.setColour (edgeColour);
    g.fillRect (area.removeFromBottom (1));
    g.setColour (bannerColour);
    g.fillRect (area);
}

void NoAudioDeviceBanner::resized()
{
    // At 400 by 30 the margin leaves 390 by 20: the button takes the right 70, the message the
    // other 320.
    auto area = getLocalBounds().reduced (margin);
    settingsButton.setBounds (area.removeFromRight (buttonWidth));
    message.setBounds (area);
}
