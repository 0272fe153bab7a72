#include "VortellineAudioProcessorEditor.h"

#include "PedalZoom.h"

#include "BinaryData.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/VortellineAudioProcessor.h"

namespace
{
constexpr int knobSize = 77;
constexpr double knobHalfSize = 38.5;

const juce::Rectangle<int> colorSwitchBounds { 140, 325, 33, 33 };
const juce::Rectangle<float> switchUpArea { 134.0f, 320.0f, 26.0f, 35.0f };
const juce::Rectangle<float> switchDownArea { 132.0f, 333.0f, 28.0f, 28.0f };

// The footswitch and its LED as the panel picture draws them (1205 x 1430),
// in editor pixels: the picture is drawn at about a third of its size.
constexpr float panelToEditorX = 401.0f / 1205.0f;
constexpr float panelToEditorY = 477.0f / 1430.0f;
const juce::Rectangle<int> footswitchBounds { 271, 303, 61, 61 };
const juce::Point<float> footswitchCentre { 905.0f * panelToEditorX, 1000.0f * panelToEditorY };
// The square the artwork program cuts the dark LED from, around the LED.
const juce::Rectangle<float> ledDarkArea { 785.0f * panelToEditorX, 700.0f * panelToEditorY,
                                           240.0f * panelToEditorX, 240.0f * panelToEditorY };

struct KnobCentre
{
    int x, y;
};

constexpr KnobCentre rateCentre { 343, 114 };
constexpr KnobCentre phaserDepthCentre { 93, 166 };
constexpr KnobCentre chorusDepthCentre { 100, 263 };

// Readouts sit beside their controls on bare panel, clear of every caption.
const juce::Point<int> rateReadoutCentre { 262, 114 };
const juce::Point<int> phaserDepthReadoutCentre { 172, 166 };
const juce::Point<int> chorusDepthReadoutCentre { 179, 263 };
const juce::Point<int> colorReadoutCentre { 88, 342 };
const juce::Point<int> footswitchReadoutCentre { 302, 382 };
constexpr int problemLineOffset = ValueReadout::height + 4;

// The keyboard focus mark: a ring just outside a knob's body, around the
// switch's mounting and the footswitch.
constexpr float knobMarkRadius = 28.0f;
const juce::Point<float> colorMarkCentre { 152.0f, 343.0f };
constexpr float colorMarkRadius = 26.0f;
constexpr float footswitchMarkRadius = 34.0f;
constexpr float markThickness = 2.0f;

const juce::Rectangle<float> pedalArea { (float) PedalZoom::baseWidth, (float) PedalZoom::baseHeight };

// The key with a menu drawn on it, as the framework (patched) hands it on:
// the platform's code for it (VK_APPS; XK_Menu's low byte), marked as a key
// without a character, as the framework marks the arrow keys.
#if JUCE_WINDOWS
constexpr int menuKeyVirtualCode = 0x5d;
constexpr int keyWithoutCharacter = 0x10000;
#else
constexpr int menuKeyVirtualCode = 0xff67 & 0xff;
constexpr int keyWithoutCharacter = 0x10000000;
#endif
constexpr int menuKeyCode = menuKeyVirtualCode | keyWithoutCharacter;

bool opensAMenu (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers().withoutMouseButtons();

    if (key.getKeyCode() == juce::KeyPress::F10Key)
        return modifiers == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    return key.getKeyCode() == menuKeyCode && ! modifiers.isAnyModifierKeyDown();
}

juce::String sizeItemText (int percent)
{
    const auto text = juce::String (percent) + " %";
    return percent == PedalZoom::defaultPercent ? text + " (default)" : text;
}

// What a screen reader finds on the panel: the pedal, as a group, whose
// menu it can open.
class PanelAccessibility : public juce::AccessibilityHandler
{
public:
    PanelAccessibility (juce::Component& panel, std::function<void()> showMenu)
        : AccessibilityHandler (panel, juce::AccessibilityRole::group,
                                juce::AccessibilityActions().addAction (juce::AccessibilityActionType::showMenu, std::move (showMenu)))
    {
    }

    // Windows' screen readers open a menu only on what says it expands.
    juce::AccessibleState getCurrentState() const override
    {
        return AccessibilityHandler::getCurrentState().withExpandable().withCollapsed();
    }
};

void drawWhole (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (image.isValid())
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

juce::Point<float> centreOf (const juce::Component& knob)
{
    return knob.getBounds().toFloat().getCentre();
}
} // namespace

const juce::String VortellineAudioProcessorEditor::typeValueItemText { "Type a value..." };
const juce::String VortellineAudioProcessorEditor::resetItemText { "Reset to default" };
const juce::String VortellineAudioProcessorEditor::sizeMenuText { "Size" };
const juce::String VortellineAudioProcessorEditor::presetsMenuText { "Presets" };

VortellineAudioProcessorEditor::VortellineAudioProcessorEditor (VortellineAudioProcessor& owner,
                                                                juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (owner),
      audioProcessor (owner),
      valueTreeState (state)
{
    setTitle (owner.getName());

    setupKnob (rateKnob, rateCentre.x, rateCentre.y);
    setupKnob (phaserDepthKnob, phaserDepthCentre.x, phaserDepthCentre.y);
    setupKnob (chorusDepthKnob, chorusDepthCentre.x, chorusDepthCentre.y);
    setupSwitch (colorSwitch, colorSwitchBounds);
    setupSwitch (footswitch, footswitchBounds);

    rateAttachment = std::make_unique<SliderAttachment> (valueTreeState, rateParamId, rateKnob);
    phaserDepthAttachment = std::make_unique<SliderAttachment> (valueTreeState, phaserDepthParamId, phaserDepthKnob);
    chorusDepthAttachment = std::make_unique<SliderAttachment> (valueTreeState, chorusDepthParamId, chorusDepthKnob);
    colorAttachment = std::make_unique<ButtonAttachment> (valueTreeState, colorParamId, colorSwitch);
    bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (*audioProcessor.getBypassParameter(), footswitch);

    // After the attachments, which give the knobs the parameters' own texts.
    rateKnob.setReadoutFormat (ReadoutFormat::rate());
    phaserDepthKnob.setReadoutFormat (ReadoutFormat::phaserDepth());
    chorusDepthKnob.setReadoutFormat (ReadoutFormat::chorusDepth());

    connectControl (rateKnob, valueTreeState.getParameter (rateParamId), rateReadoutCentre, centreOf (rateKnob), knobMarkRadius);
    connectControl (phaserDepthKnob, valueTreeState.getParameter (phaserDepthParamId), phaserDepthReadoutCentre,
                    centreOf (phaserDepthKnob), knobMarkRadius);
    connectControl (chorusDepthKnob, valueTreeState.getParameter (chorusDepthParamId), chorusDepthReadoutCentre,
                    centreOf (chorusDepthKnob), knobMarkRadius);
    connectControl (colorSwitch, valueTreeState.getParameter (colorParamId), colorReadoutCentre, colorMarkCentre, colorMarkRadius);
    connectControl (footswitch, audioProcessor.getBypassParameter(), footswitchReadoutCentre, footswitchCentre, footswitchMarkRadius);

    addChildComponent (readout);
    addChildComponent (valueEntry);
    valueEntry.onClose = [this]
    {
        entryPlace = nullptr;
        refreshReadout();
    };

    switchUpImage = juce::ImageCache::getFromMemory (BinaryData::ToggleSwitchUp_png, BinaryData::ToggleSwitchUp_pngSize);
    switchDownImage = juce::ImageCache::getFromMemory (BinaryData::ToggleSwitchDown_png, BinaryData::ToggleSwitchDown_pngSize);
    backgroundImage = juce::ImageCache::getFromMemory (BinaryData::VortellineGUI_png, BinaryData::VortellineGUI_pngSize);
    ledDarkImage = juce::ImageCache::getFromMemory (BinaryData::LedDark_png, BinaryData::LedDark_pngSize);

    setLookAndFeel (&myLookAndFeel);
    setWantsKeyboardFocus (true);

    setSize (editorWidth, editorHeight);

    // The framework's VST3 wrapper follows the editor's size, asking its host.
    if (owner.wrapperType == juce::AudioProcessor::wrapperType_VST3)
        setHostViewResizer (&wrapperViewResizer);
}

VortellineAudioProcessorEditor::~VortellineAudioProcessorEditor()
{
    // A focused control would otherwise hand the focus to a sibling while the
    // framework takes the children away, and tell this half-gone editor.
    giveAwayKeyboardFocus();
    setLookAndFeel (nullptr);
}

void VortellineAudioProcessorEditor::setupKnob (PedalKnob& knob, int centreX, int centreY)
{
    addAndMakeVisible (knob);
    knob.setBounds ((int) (centreX - knobHalfSize), (int) (centreY - knobHalfSize), knobSize, knobSize);
    knob.onValueChange = [this] { refreshReadout(); };
}

void VortellineAudioProcessorEditor::setupSwitch (PedalSwitch& pedalSwitch, juce::Rectangle<int> bounds)
{
    pedalSwitch.setBounds (bounds);
    addAndMakeVisible (pedalSwitch);

    // Host changes reach the switch too: the picture of its position and its
    // readout follow whoever moved it.
    pedalSwitch.onClick = [this]
    {
        refreshReadout();
        repaint();
    };
}

template <typename Control>
void VortellineAudioProcessorEditor::connectControl (Control& control, juce::RangedAudioParameter* parameter,
                                                     juce::Point<int> readoutCentre, juce::Point<float> markCentre,
                                                     float markRadius)
{
    places.push_back ({ &control, &control, parameter, readoutCentre, markCentre, markRadius });

    control.onHoverChange = [this, &control] (bool hovering) { setHovered (control, hovering); };
    control.onContextMenuRequest = [this, &control] { showContextMenu (control); };
    control.onFocusChange = [this] (FocusChangeType cause) { keyboardFocusChanged (cause); };
}

const VortellineAudioProcessorEditor::ControlPlace* VortellineAudioProcessorEditor::placeOf (const juce::Component* component) const
{
    for (const auto& place : places)
        if (place.component == component)
            return &place;

    return nullptr;
}

const VortellineAudioProcessorEditor::ControlPlace* VortellineAudioProcessorEditor::focusedPlace() const
{
    for (const auto& place : places)
        if (place.component->hasKeyboardFocus (false))
            return &place;

    return nullptr;
}

// The pedal's 401 x 477 layout stretched over the editor, whatever its size:
// the offered sizes keep its proportions to the pixel.
juce::AffineTransform VortellineAudioProcessorEditor::pedalTransform() const
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return {};

    return juce::AffineTransform::scale ((float) getWidth() / pedalArea.getWidth(), (float) getHeight() / pedalArea.getHeight());
}

void VortellineAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.addTransform (pedalTransform());
    drawWhole (g, backgroundImage, pedalArea);

    if (colorSwitch.getToggleState())
        drawWhole (g, switchUpImage, switchUpArea);
    else
        drawWhole (g, switchDownImage, switchDownArea);

    // The panel shows the LED lit; bypassed, the dark one covers it.
    if (footswitch.getToggleState())
        drawWhole (g, ledDarkImage, ledDarkArea);
}

void VortellineAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto* place = focusMarkShown ? focusedPlace() : nullptr;

    if (place == nullptr)
        return;

    g.addTransform (pedalTransform());
    g.setColour (ValueReadout::plateColour);
    g.drawEllipse (juce::Rectangle<float> (2.0f * place->markRadius, 2.0f * place->markRadius).withCentre (place->markCentre),
                   markThickness);
}

// Every child is drawn, and hit, through the pedal's scale; their bounds
// stay in its own layout.
void VortellineAudioProcessorEditor::resized()
{
    const auto transform = pedalTransform();

    for (auto* child : getChildren())
        child->setTransform (transform);
}

// The user's size comes with the first way to ask a host for sizes: without
// one the pedal could not tell whether the host followed. A view not yet on
// screen takes it at once, as the host asks the view its size before it
// shows it; one on screen asks the host.
void VortellineAudioProcessorEditor::setHostViewResizer (HostViewResizer* resizer)
{
    const auto firstWayToAsk = hostViewResizer == nullptr && resizer != nullptr;
    hostViewResizer = resizer;

    if (firstWayToAsk)
        showSize (preferences.sizePercent(), isShowing());
}

bool VortellineAudioProcessorEditor::showSize (int percent, bool askHost)
{
    const auto size = PedalZoom::sizeAt (percent);

    if (size == PedalZoom::Size { getWidth(), getHeight() })
        return true;

    if (askHost && (hostViewResizer == nullptr || ! hostViewResizer->resizeHostView (size.width, size.height)))
        return false;

    setSize (size.width, size.height);
    return true;
}

// Tab and Shift+Tab go round the controls, Escape leaves them for the
// panel; keys a control takes for itself (arrows on a knob, Space on a
// switch) never get here.
bool VortellineAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (opensAMenu (key))
    {
        showMenuOfFocus();
        return true;
    }

    if (key == juce::KeyPress::escapeKey && focusedPlace() != nullptr)
    {
        grabKeyboardFocus();
        return true;
    }

    if (key.getKeyCode() != juce::KeyPress::tabKey)
        return false;

    moveFocus (key.getModifiers().isShiftDown() ? -1 : 1);
    return true;
}

void VortellineAudioProcessorEditor::moveFocus (int step)
{
    const auto count = (int) places.size();
    const auto* current = focusedPlace();
    const auto index = current == nullptr ? (step > 0 ? 0 : count - 1)
                                          : ((int) (current - places.data()) + step + count) % count;
    places[(size_t) index].component->grabKeyboardFocus();
}

// The mark shows where the keyboard works, once the keyboard has been used to
// get there; a click puts the focus on a control without marking it.
void VortellineAudioProcessorEditor::keyboardFocusChanged (FocusChangeType cause)
{
    focusMarkShown = cause != focusChangedByMouseClick && focusedPlace() != nullptr;
    refreshReadout();
    repaint();
}

juce::PopupMenu VortellineAudioProcessorEditor::createContextMenu (juce::Component& control)
{
    const auto* place = placeOf (&control);
    jassert (place != nullptr);

    juce::PopupMenu menu;

    if (auto* host = getHostContext())
        if (auto hostMenu = host->getContextMenuForParameter (place->parameter))
            menu = hostMenu->getEquivalentPopupMenu();

    if (menu.getNumItems() > 0)
        menu.addSeparator();

    // The menu may outlive the editor; the controls and their places live
    // exactly as long as it does.
    const juce::Component::SafePointer<VortellineAudioProcessorEditor> editor (this);

    menu.addItem (typeValueItemText, [editor, place]
    {
        if (editor != nullptr)
            editor->openValueEntry (*place);
    });
    menu.addItem (resetItemText, [editor, place]
    {
        if (editor != nullptr)
            place->control->resetToDefaultOf (*place->parameter);
    });
    return menu;
}

void VortellineAudioProcessorEditor::showContextMenu (juce::Component& component)
{
    createContextMenu (component).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&component));
}

// A right-click on the bare panel; the controls take their own.
void VortellineAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showPedalMenu (juce::Rectangle<int> (1, 1).withPosition (e.getScreenPosition()));
}

// The menu of what has the keyboard: a control's own, or the panel's, which
// opens at the pedal's top-left corner.
void VortellineAudioProcessorEditor::showMenuOfFocus()
{
    if (const auto* place = focusedPlace())
        showContextMenu (*place->component);
    else
        showPedalMenu (localAreaToGlobal (juce::Rectangle<int> (1, 1)));
}

// At the pedal's scale, as the controls' menus are: the readout, which every
// size scales as it scales the panel, stands for the panel.
void VortellineAudioProcessorEditor::showPedalMenu (juce::Rectangle<int> screenArea)
{
    createPedalMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&readout).withTargetScreenArea (screenArea));
}

std::unique_ptr<juce::AccessibilityHandler> VortellineAudioProcessorEditor::createAccessibilityHandler()
{
    return std::make_unique<PanelAccessibility> (*this, [this] { showMenuOfFocus(); });
}

juce::PopupMenu VortellineAudioProcessorEditor::createPedalMenu()
{
    // The menu may outlive the editor.
    const juce::Component::SafePointer<VortellineAudioProcessorEditor> editor (this);
    juce::PopupMenu menu;

    if (hostViewResizer != nullptr)
    {
        const auto shown = PedalZoom::percentFor ({ getWidth(), getHeight() });
        juce::PopupMenu sizes;

        for (const auto percent : PedalZoom::percents)
            sizes.addItem (sizeItemText (percent), true, shown == percent, [editor, percent]
            {
                if (editor != nullptr)
                    editor->chooseSize (percent);
            });

        menu.addSubMenu (sizeMenuText, sizes);
    }

    juce::PopupMenu presets;

    for (const auto& preset : FactoryPresets::all())
        presets.addItem (preset.name, true, holdsPreset (preset), [editor, &preset]
        {
            if (editor != nullptr)
                editor->choosePreset (preset);
        });

    menu.addSubMenu (presetsMenuText, presets);
    return menu;
}

// A size the host refused is neither shown nor kept.
void VortellineAudioProcessorEditor::chooseSize (int percent)
{
    if (showSize (percent, true))
        preferences.keepSizePercent (percent);
}

// Each control moves as a user's hand would move it, so the host records
// each change, with its gesture, for its undo and automation.
void VortellineAudioProcessorEditor::choosePreset (const FactoryPreset& preset)
{
    rateKnob.setValueAsGesture (preset.rateHz);
    phaserDepthKnob.setValueAsGesture (preset.phaserDepthHz);
    chorusDepthKnob.setValueAsGesture (preset.chorusDepthSeconds);
    colorSwitch.setToggleState (preset.color, juce::sendNotificationSync);
}

bool VortellineAudioProcessorEditor::holdsPreset (const FactoryPreset& preset) const
{
    const auto holds = [this] (const juce::String& id, float value)
    {
        const auto* parameter = valueTreeState.getParameter (id);
        return juce::exactlyEqual (parameter->convertFrom0to1 (parameter->getValue()), value);
    };

    return holds (rateParamId, preset.rateHz) && holds (phaserDepthParamId, preset.phaserDepthHz)
        && holds (chorusDepthParamId, preset.chorusDepthSeconds) && colorSwitch.getToggleState() == preset.color;
}

void VortellineAudioProcessorEditor::openValueEntry (const ControlPlace& place)
{
    entryPlace = &place;
    entryProblem.clear();
    valueEntry.onSubmit = [this, &place] (const juce::String& text) { return submitTypedValue (place, text); };
    valueEntry.open (place.control->shownValue(), place.readoutCentre);
    refreshReadout();
}

// Text that is not a value changes nothing and says so.
bool VortellineAudioProcessorEditor::submitTypedValue (const ControlPlace& place, const juce::String& text)
{
    const auto taken = place.control->takeTypedValue (text);
    entryProblem = taken ? juce::String() : "\"" + text.trim() + "\" is not a value";
    refreshReadout();
    return taken;
}

void VortellineAudioProcessorEditor::setHovered (juce::Component& component, bool hovering)
{
    const auto* place = placeOf (&component);

    if (hovering)
        hoveredPlace = place;
    else if (hoveredPlace == place)
        hoveredPlace = nullptr;

    refreshReadout();
}

// The field being typed in comes first, then the control under the pointer
// (which keeps it while dragged), then the one the keyboard went to.
const VortellineAudioProcessorEditor::ControlPlace* VortellineAudioProcessorEditor::placeForReadout() const
{
    if (entryPlace != nullptr)
        return entryPlace;

    if (hoveredPlace != nullptr)
        return hoveredPlace;

    return focusMarkShown ? focusedPlace() : nullptr;
}

void VortellineAudioProcessorEditor::refreshReadout()
{
    const auto* place = placeForReadout();

    if (place == nullptr)
    {
        readout.setVisible (false);
        return;
    }

    // While the field is open it stands where the readout goes; a problem
    // with what was typed shows just below it.
    if (entryPlace != nullptr)
    {
        if (entryProblem.isEmpty())
            readout.setVisible (false);
        else
            readout.show (entryProblem, place->readoutCentre.translated (0, problemLineOffset));

        return;
    }

    readout.show (place->control->shownValue(), place->readoutCentre);
}
