#pragma once

#include "LostDeviceReconnector.h"
#include "NoAudioDeviceBanner.h"

#include "editor/HostViewResizer.h"

#include <optional>

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's standalone window, which shows the pedal and offers the audio
// settings, with a banner across its top while no audio device is open:
// without one the pedal looks alive but nothing passes through it. The same
// news goes to stderr for whoever started it from a terminal, and so does a
// device that plays with no input to take the signal from. The device it was
// told or last left to play through is waited for when it is not there at
// start, and a device lost while playing (a sound server that quit) is opened
// again when it is back. The window grows and shrinks with the pedal's size,
// to sizes that fit on its screen.
class VortellineStandaloneWindow : public juce::StandaloneFilterWindow,
                                   private juce::ChangeListener,
                                   private HostViewResizer
{
public:
    // The setup is the one to start with, in the form the device manager
    // saves (null when none was asked for or saved).
    VortellineStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                std::unique_ptr<juce::StandalonePluginHolder> holder,
                                std::unique_ptr<juce::XmlElement> startingSetup);
    ~VortellineStandaloneWindow() override;

    juce::BorderSize<int> getContentComponentBorder() const override;
    void resized() override;
    void childrenChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool resizeHostView (int width, int height) override;
    std::optional<juce::Rectangle<int>> boundsWithPedalOf (int width, int height) const;
    // Into every editor the window shows: "Reset to default state" makes a new one.
    void plugIntoEditor();
    void followDeviceState();
    void showDeviceState();
    juce::String describeDeviceState();

    NoAudioDeviceBanner banner;
    LostDeviceReconnector reconnector;
};
