#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the application's command line asks for: its help, the list of audio
// devices, or a run, perhaps on a chosen audio system and device and with the
// input playing from the start.
struct StandaloneOptions
{
    enum class Action
    {
        run,
        showHelp,
        listDevices
    };

    Action action = Action::run;
    // The audio system as the device code names it ("ALSA", "JACK"); empty
    // for the one the last run chose.
    juce::String audioSystem;
    // Empty for the audio system's own default device.
    juce::String device;
    bool inputUnmuted = false;

    // Null, with a line for the user in error, when the arguments make no
    // sense.
    static std::optional<StandaloneOptions> parse (const juce::StringArray& arguments, juce::String& error);

    static juce::String helpText();
};
