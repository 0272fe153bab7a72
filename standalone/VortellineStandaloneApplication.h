#pragma once

#include "MergingSettingsFile.h"
#include "QuitSignalWatcher.h"
#include "StandaloneOptions.h"
#include "VortellineStandaloneWindow.h"

// The pedal as an application of its own: the processor and editor that the
// VST3 carries, played through an audio device chosen in its window or on its
// command line. The input starts muted at every start unless the command line
// says otherwise, whatever the last run chose: the saved device may be gone
// and the fallback be a laptop's microphone beside its speakers. Device
// choice, pedal settings (the footswitch too) and window position are kept
// in $XDG_CONFIG_HOME/Vortelline/Vortelline.settings (~/.config when unset;
// for the session only when the user has no home), which copies running at
// once share.
class VortellineStandaloneApplication : public juce::JUCEApplication
{
public:
    VortellineStandaloneApplication();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    static constexpr int windowIconSize = 64;
    static constexpr int modalDismissalDelayMilliseconds = 100;

    static juce::File settingsFile();
    void quitWith (int exitCode);
    // Prints the devices --list-devices asks for, or keeps the audio setup
    // to start with in the settings and in startingSetup; the exit code,
    // with a line for the user in error, when the setup asked for cannot be.
    std::optional<int> takeUpAudioOptions (const StandaloneOptions& options, juce::String& error);
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder (bool inputUnmuted);
    juce::AudioProcessorParameter& footswitch() const;
    void restoreFootswitch();
    void keepFootswitch();

    MergingSettingsFile settings;
    std::unique_ptr<juce::XmlElement> startingSetup;
    std::unique_ptr<QuitSignalWatcher> quitSignals;
    std::unique_ptr<VortellineStandaloneWindow> window;
};
