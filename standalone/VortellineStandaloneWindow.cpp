#include "VortellineStandaloneWindow.h"

#include "StartingAudioSetup.h"

#include "editor/VortellineAudioProcessorEditor.h"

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
    plugIntoEditor();
}

VortellineStandaloneWindow::~VortellineStandaloneWindow()
{
    getDeviceManager().removeChangeListener (this);

    if (auto* editor = dynamic_cast<VortellineAudioProcessorEditor*> (getAudioProcessor()->getActiveEditor()))
        editor->setHostViewResizer (nullptr);
}

void VortellineStandaloneWindow::childrenChanged()
{
    StandaloneFilterWindow::childrenChanged();
    plugIntoEditor();
}

// The pedal comes up at the size the user chose last, which may have been
// on a larger screen: one that does not fit on this one is not taken.
void VortellineStandaloneWindow::plugIntoEditor()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<VortellineAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;

    if (editor == nullptr)
        return;

    editor->setHostViewResizer (this);

    if (! boundsWithPedalOf (editor->getWidth(), editor->getHeight()).has_value())
        editor->setSize (VortellineAudioProcessorEditor::editorWidth, VortellineAudioProcessorEditor::editorHeight);
}

// The window changes by as much as the pedal does; a window taller or wider
// than its screen would cut the pedal off. Nothing when it would not fit.
std::optional<juce::Rectangle<int>> VortellineStandaloneWindow::boundsWithPedalOf (int width, int height) const
{
    const auto* editor = getAudioProcessor()->getActiveEditor();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());

    if (editor == nullptr || display == nullptr)
        return getBounds();

    const auto area = display->userArea;
    const auto resized = getBounds().withSize (getWidth() + width - editor->getWidth(), getHeight() + height - editor->getHeight());

    if (resized.getWidth() > area.getWidth() || resized.getHeight() > area.getHeight())
        return std::nullopt;

    return resized.constrainedWithin (area);
}

// A size that fits is taken, the window moved, where need be, to stay on
// its screen as it grows.
bool VortellineStandaloneWindow::resizeHostView (int width, int height)
{
    const auto bounds = boundsWithPedalOf (width, height);

    if (bounds.has_value())
        setTopLeftPosition (bounds->getPosition());

    return bounds.has_value();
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
