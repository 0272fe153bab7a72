#include "VortellineStandaloneApplication.h"

#include "PedalIcon.h"

#include <iostream>

VortellineStandaloneApplication::VortellineStandaloneApplication()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.folderName = settingsFolder().getFullPathName();
    settings.setStorageParameters (options);
}

juce::File VortellineStandaloneApplication::settingsFolder()
{
    // XDG counts a relative XDG_CONFIG_HOME as unset.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = configHome.startsWithChar ('/') ? juce::File (configHome)
                                                      : juce::File ("~/.config");
    return base.getChildFile (JucePlugin_Name);
}

const juce::String VortellineStandaloneApplication::getApplicationName() { return JucePlugin_Name; }
const juce::String VortellineStandaloneApplication::getApplicationVersion() { return JucePlugin_VersionString; }
bool VortellineStandaloneApplication::moreThanOneInstanceAllowed() { return true; }
void VortellineStandaloneApplication::anotherInstanceStarted (const juce::String&) {}

void VortellineStandaloneApplication::initialise (const juce::String&)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << JucePlugin_Name ": no display to show the pedal on (DISPLAY is \""
                  << juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) << "\")\n";
        setApplicationReturnValue (1);
        quit();
        return;
    }

    quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    window = std::make_unique<VortellineStandaloneWindow> (getApplicationName(), background, createPluginHolder());
    window->setVisible (true);

    if (auto* peer = window->getPeer())
        peer->setIcon (PedalIcon::create (windowIconSize));
}

void VortellineStandaloneApplication::shutdown()
{
    // Every way out comes through here: the close button, a quit signal, the
    // desktop session ending.
    if (window != nullptr)
        window->getPluginHolder()->savePluginState();

    window = nullptr;
    quitSignals = nullptr;
    settings.saveIfNeeded();
}

void VortellineStandaloneApplication::systemRequestedQuit()
{
    // An open dialog is dismissed first; it goes on the next message loop pass.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (modalDismissalDelayMilliseconds, []
        {
            if (auto* application = getInstance())
                application->systemRequestedQuit();
        });
        return;
    }

    quit();
}

std::unique_ptr<juce::StandalonePluginHolder> VortellineStandaloneApplication::createPluginHolder()
{
    constexpr juce::StandalonePluginHolder::PluginInOuts channels[] { JucePlugin_PreferredChannelConfigurations };
    constexpr auto takeOwnershipOfSettings = false;
    constexpr auto openMidiDevicesAutomatically = false;

    auto holder = std::make_unique<juce::StandalonePluginHolder> (
        settings.getUserSettings(), takeOwnershipOfSettings, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)),
        openMidiDevicesAutomatically);
    holder->getMuteInputValue().setValue (true);
    return holder;
}

START_JUCE_APPLICATION (VortellineStandaloneApplication)
