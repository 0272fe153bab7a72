/*
 * Runs the pedal as a desktop application from command line to saved settings. Start-up parses the
 * options, settles the audio setup and checks for a display before it builds the window, so a
 * refused start ends with an exit code and no window. The setup chosen from the options travels
 * through startingSetup into the window, whose plugin holder works on the settings object owned
 * here. Shutdown runs the other way: state goes into the settings, the window is destroyed, then
 * the settings are saved.
 */
#include "VortellineStandaloneApplication.h"

#include "PedalIcon.h"
#include "StartingAudioSetup.h"
#include "tools/common/UserConfigurationFolder.h"

#include <iostream>

namespace
{
// The pedal's state keeps the four settings only; hosts keep their bypass
// themselves, and so does the application.
const juce::String bypassedSetting { "pedalBypassed" };
// Where JUCE's standalone wrapper keeps the device manager's setup.
const juce::String audioSetupSetting { "audioSetup" };
// The bypass parameter is a float from 0 to 1: 0.5 is stored as bypassed, 0.49 as playing.
constexpr float switchedOnFrom = 0.5f;
constexpr int noDisplayExitCode = 1;
constexpr int badOptionExitCode = 2;
constexpr int noDeviceExitCode = 3;
} // namespace

VortellineStandaloneApplication::VortellineStandaloneApplication()
    : settings (settingsFile())
{
}

juce::File VortellineStandaloneApplication::settingsFile()
{
    const auto folder = UserConfigurationFolder::find();

    // A user without a home folder keeps the settings for the session: a
    // file that is no file is never written.
    if (folder.empty())
        return {};

    return juce::File (folder.string()).getChildFile (JucePlugin_Name).getChildFile (juce::String (JucePlugin_Name) + ".settings");
}

const juce::String VortellineStandaloneApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String VortellineStandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool VortellineStandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void VortellineStandaloneApplication::anotherInstanceStarted (const juce::String&) {}

void VortellineStandaloneApplication::initialise (const juce::String&)
{
    juce::String error;
    const auto options = StandaloneOptions::parse (getCommandLineParameterArray(), error);

    if (options.has_value() && options->action == StandaloneOptions::Action::showHelp)
    {
        std::cout << StandaloneOptions::helpText();
        quitWith (0);
        return;
    }

    // An empty refusal means carry on. Failed parsing gives 2 without touching the empty options,
    // so past the check below options can be dereferenced.
    const auto refusal = options.has_value() ? takeUpAudioOptions (*options, error) : std::optional<int> (badOptionExitCode);

    if (refusal.has_value())
    {
        std::cerr << JucePlugin_Name ": " << error << "\n";
        quitWith (*refusal);
        return;
    }

    // The list is already printed by takeUpAudioOptions. Leaving before the display check lets it
    // work without a desktop.
    if (options->action == StandaloneOptions::Action::listDevices)
    {
        quitWith (0);
        return;
    }

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << JucePlugin_Name ": no display to show the pedal on (DISPLAY is \""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\")\n";
        quitWith (noDisplayExitCode);
        return;
    }

    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    window = std::make_unique<VortellineStandaloneWindow> (getApplicationName(), background,
                                                           createPluginHolder (options->inputUnmuted),
                                                           std::move (startingSetup));
    // Needs the window's processor, and comes before the window is shown so that the pedal appears
    // with its footswitch already set.
    restoreFootswitch();
    window->setVisible (true);

    if (auto* peer = window->getPeer())
        peer->setIcon (PedalIcon::create (windowIconSize));
}

void VortellineStandaloneApplication::shutdown()
{
    // Every way out comes through here: the close button, a quit signal, the
    // desktop session ending.
    if (window != nullptr)
    {
        // The window is null when initialise gave up early; there is then no processor to read.
        window->getPluginHolder()->savePluginState();
        keepFootswitch();
    }

    // JUCE's window stores its position in the settings as it is destroyed, so it has to go before
    // saveMerged.
    window = nullptr;
    quitSignals = nullptr;
    settings.saveMerged();
}

void VortellineStandaloneApplication::systemRequestedQuit()
{
    // An open dialog is dismissed first; it goes on the next message loop pass.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (modalDismissalDelayMilliseconds, []
        {
            // The application may be gone when the timer fires, so the callback looks it up
            // instead of capturing this. The call repeats until no dialog is left to cancel.
            if (auto* application = getInstance())
                application->systemRequestedQuit();
        });
        return;
    }

    quit();
}

void VortellineStandaloneApplication::quitWith (int exitCode)
{
    // quit only asks the message loop to stop, so callers return straight afterwards; shutdown
    // still runs.
    setApplicationReturnValue (exitCode);
    quit();
}

std::optional<int> VortellineStandaloneApplication::takeUpAudioOptions (const StandaloneOptions& options, juce::String& error)
{
    // The device manager that plays has the same audio systems; it is made
    // with the window, from the setup chosen here.
    juce::AudioDeviceManager deviceLister;
    const auto& types = deviceLister.getAvailableDeviceTypes();

    if (options.action == StandaloneOptions::Action::listDevices)
    {
        std::cout << StartingAudioSetup::describeDevices (types);
        return std::nullopt;
    }

    auto problem = StartingAudioSetup::Problem::none;
    auto saved = settings.getXmlValue (audioSetupSetting);
    auto chosen = StartingAudioSetup::choose (options, saved.get(), types, error, problem);

    if (problem != StartingAudioSetup::Problem::none)
        return problem == StartingAudioSetup::Problem::noDevice ? noDeviceExitCode : badOptionExitCode;

    // Stored before the holder exists, because JUCE's holder reads this setting when it opens its
    // device.
    if (chosen != nullptr)
        settings.setValue (audioSetupSetting, chosen.get());

    // Without a new choice the saved setup is used, which is null when nothing was saved.
    startingSetup = chosen != nullptr ? std::move (chosen) : std::move (saved);
    return std::nullopt;
}

std::unique_ptr<juce::StandalonePluginHolder> VortellineStandaloneApplication::createPluginHolder (bool inputUnmuted)
{
    constexpr juce::StandalonePluginHolder::PluginInOuts channels[] { JucePlugin_PreferredChannelConfigurations };
    // The holder gets a pointer to a member of this class, which it must not delete.
    constexpr auto takeOwnershipOfSettings = false;
    constexpr auto openMidiDevicesAutomatically = false;

    auto holder = std::make_unique<juce::StandalonePluginHolder> (
        &settings, takeOwnershipOfSettings, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)),
        openMidiDevicesAutomatically);
    // Set after construction, since JUCE's holder restores the last run's mute choice while it is
    // built.
    holder->getMuteInputValue().setValue (! inputUnmuted);
    return holder;
}

// Valid only while the window exists: from its creation in initialise until shutdown resets it.
juce::AudioProcessorParameter& VortellineStandaloneApplication::footswitch() const
{
    return *window->getPluginHolder()->processor->getBypassParameter();
}

void VortellineStandaloneApplication::restoreFootswitch()
{
    const auto bypassed = settings.getBoolValue (bypassedSetting, false);
    footswitch().setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

void VortellineStandaloneApplication::keepFootswitch()
{
    settings.setValue (bypassedSetting, footswitch().getValue() >= switchedOnFrom);
}

START_JUCE_APPLICATION (VortellineStandaloneApplication)
