#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A line across the top of the window saying that no audio is playing, and
// why, with a button to the audio settings where a device is chosen.
class NoAudioDeviceBanner : public juce::Component
{
public:
    static constexpr int height = 30;

    explicit NoAudioDeviceBanner (std::function<void()> onSettingsRequested);

    void setMessage (const juce::String& message);
    juce::String getMessage() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    static constexpr int margin = 5;
    static constexpr int buttonWidth = 70;

    juce::Label message;
    juce::TextButton settingsButton { "Settings..." };
};
