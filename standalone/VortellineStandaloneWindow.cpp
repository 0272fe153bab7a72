#include "VortellineStandaloneWindow.h"

#include "StartingAudioSetup.h"

#include <iostream>

namespace
{
const juce::String noDeviceAvailable { "No audio device is available" };
const juce::String noDeviceOpen { "No audio device is open" };
const juce::String noInputConnected { "No audio input is connected" };

// Empty while a device is open. A device that is listed but failed to open
// (taken by another program, say) or was lost is told apart from having none
// at all.
juce::String describeMissingDevice (juce::AudioDeviceManager& devices)
{
    if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && device->isOpen())
        return {};

    for (auto* type : devices.getAvailableDeviceTypes())
    {
        type->scanForDevices();

        if (StartingAudioSetup::hasDevices (*type))
            return noDeviceOpen;
    }

    return noDeviceAvailable;
}

juce::String describeOpenDevice (juce::AudioDeviceManager& devices)
{
    const auto setup = devices.getAudioDeviceSetup();
    const auto name = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;
    return devices.getCurrentAudioDeviceType() + " (" + name + ")";
}
} // namespace

VortellineStandaloneWindow::VortellineStandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                                        std::unique_ptr<juce::StandalonePluginHolder> holder,
                                                        std::unique_ptr<juce::XmlElement> startingSetup)
    : StandaloneFilterWindow (title, backgroundColour, std::move (holder)),
      banner ([this] { getPluginHolder()->showAudioSettingsDialog(); }),
      reconnector (getDeviceManager(), getPluginHolder()->getNumInputChannels(), getPluginHolder()->getNumOutputChannels())
{
    // The window's own children are its title bar parts; the banner sits
    // among them, outside the content that JUCE lays out.
    Component::addChildComponent (banner);

    if (reconnector.waitFor (std::move (startingSetup)))
        std::cerr << JucePlugin_Name ": waiting for the audio device to become available.\n";

    getDeviceManager().addChangeListener (this);
    // The device may have been lost before the window listened.
    followDeviceState();
}

VortellineStandaloneWindow::~VortellineStandaloneWindow()
{
    getDeviceManager().removeChangeListener (this);
}

juce::BorderSize<int> VortellineStandaloneWindow::getContentComponentBorder() const
{
    auto border = StandaloneFilterWindow::getContentComponentBorder();

    if (banner.isVisible())
        border.setTop (border.getTop() + NoAudioDeviceBanner::height);

    return border;
}

void VortellineStandaloneWindow::resized()
{
    StandaloneFilterWindow::resized();

    const auto frame = StandaloneFilterWindow::getContentComponentBorder();
    banner.setBounds (frame.getLeft(), frame.getTop(), getWidth() - frame.getLeftAndRight(), NoAudioDeviceBanner::height);
}

void VortellineStandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followDeviceState();
}

void VortellineStandaloneWindow::followDeviceState()
{
    reconnector.deviceStateChanged();
    showDeviceState();
}

juce::String VortellineStandaloneWindow::describeDeviceState()
{
    // A lost device is known, and will be back: it is not open, whatever
    // else the machine has.
    if (reconnector.isWaitingForLostDevice())
        return noDeviceOpen;

    if (const auto missing = describeMissingDevice (getDeviceManager()); missing.isNotEmpty())
        return missing;

    // The pedal is an effect: with nothing to take its input from it plays
    // silence.
    const auto* device = getDeviceManager().getCurrentAudioDevice();
    return getPluginHolder()->getNumInputChannels() > 0 && device->getActiveInputChannels().isZero() ? noInputConnected
                                                                                                     : juce::String();
}

void VortellineStandaloneWindow::showDeviceState()
{
    const auto message = describeDeviceState();
    const auto wasShown = banner.isVisible();
    const auto shown = message.isNotEmpty();

    if (shown && (! wasShown || message != banner.getMessage()))
        std::cerr << JucePlugin_Name ": " << message << ". Choose one under Options > Audio/MIDI Settings.\n";

    if (wasShown && ! shown)
        std::cerr << JucePlugin_Name ": playing through " << describeOpenDevice (getDeviceManager()) << ".\n";

    banner.setMessage (message);
    banner.setVisible (shown);

    if (shown != wasShown)
        setSize (getWidth(), getHeight() + (shown ? NoAudioDeviceBanner::height : -NoAudioDeviceBanner::height));
}
