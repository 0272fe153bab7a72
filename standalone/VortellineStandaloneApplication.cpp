#include "VortellineStandaloneApplication.h"

#include "PedalIcon.h"
#include "tools/common/UserHome.h"

#include <iostream>

namespace
{
// The pedal's state keeps the four settings only; hosts keep their bypass
// themselves, and so does the application.
const juce::String bypassedSetting { "pedalBypassed" };
constexpr float switchedOnFrom = 0.5f;
} // namespace

VortellineStandaloneApplication::VortellineStandaloneApplication()
    : settings (settingsFile(), juce::PropertiesFile::Options())
{
}

juce::File VortellineStandaloneApplication::settingsFile()
{
    // XDG counts a relative XDG_CONFIG_HOME as unset.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto home = UserHome::find();
    const auto fileName = juce::String (JucePlugin_Name) + ".settings";

    if (configHome.startsWithChar ('/'))
        return juce::File (configHome).getChildFile (JucePlugin_Name).getChildFile (fileName);

    // A user without a home folder keeps the settings for the session: a
    // file that is no file is never written.
    if (home.empty())
        return {};

    return juce::File (home.string()).getChildFile (".config").getChildFile (JucePlugin_Name).getChildFile (fileName);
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
        window->getPluginHolder()->savePluginState();
        keepFootswitch();
    }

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
        &settings, takeOwnershipOfSettings, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> (channels, juce::numElementsInArray (channels)),
        openMidiDevicesAutomatically);
    holder->getMuteInputValue().setValue (true);
    return holder;
}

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
