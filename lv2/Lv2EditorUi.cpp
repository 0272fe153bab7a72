/*
 * Builds the plug-in's editor inside the host's parent window and carries values both ways until
 * the host cleans up. An editor change travels from a parameter's listener callback to the host's
 * write function. A host write arrives in portEvent and reaches the parameter through the writer
 * with the same port number, while a flag keeps it from echoing back. Creating and destroying the
 * editor and applying incoming values all go through PluginMessageThread::runHeld.
 */
#include "Lv2EditorUi.h"

#include "Lv2Features.h"
#include "Lv2PortLayout.h"
#include "Lv2Uris.h"

#include "editor/VortellineAudioProcessorEditor.h"
#include "processor/PluginMessageThread.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>

namespace
{
// Control ports take plain floats (the host's protocol 0).
constexpr uint32_t floatProtocol = 0;
} // namespace

// Hands one parameter's changes in the editor to the host, as writes to its
// port, and the host's writes to that port to the parameter. Changes made
// on any other thread are the audio thread taking the host's own values,
// or a state the host restores, and go back to no one.
class Lv2EditorUi::PortWriter final : private juce::AudioProcessorParameter::Listener
{
public:
    PortWriter (juce::RangedAudioParameter& parameterToUse, uint32_t portToUse, bool invertedToUse, const Host& hostToUse)
        : parameter (parameterToUse), port (portToUse), inverted (invertedToUse), host (hostToUse)
    {
        parameter.addListener (this);
    }

    ~PortWriter() override { parameter.removeListener (this); }

    uint32_t getPort() const noexcept { return port; }

    void takeHostValue (float portValue)
    {
        if (! std::isfinite (portValue))
            return;

        // Parameters hold normalised values, while ports carry real units. For the enabled port, 1
        // means running, which is bypass 0.
        const auto normalised = inverted ? Lv2PortLayout::turnedRound (portValue) : parameter.convertTo0to1 (portValue);

        if (juce::approximatelyEqual (normalised, parameter.getValue()))
            return;

        // setValueNotifyingHost calls parameterValueChanged before it returns. Without the flag,
        // the host's own value would be written straight back to it.
        const juce::ScopedValueSetter<bool> quiet (takingHostValue, true);
        parameter.setValueNotifyingHost (normalised);
    }

private:
    void parameterValueChanged (int, float normalised) override
    {
        if (takingHostValue || ! juce::MessageManager::existsAndIsCurrentThread())
            return;

        const auto portValue = inverted ? Lv2PortLayout::turnedRound (normalised) : parameter.convertFrom0to1 (normalised);
        host.write (host.controller, port, sizeof (float), floatProtocol, &portValue);
    }

    void parameterGestureChanged (int, bool gestureIsStarting) override
    {
        // Touch is optional, so a host without it still gets the values, just not the gestures
        // around them.
        if (host.touch != nullptr && juce::MessageManager::existsAndIsCurrentThread())
            host.touch->touch (host.touch->handle, port, gestureIsStarting);
    }

    juce::RangedAudioParameter& parameter;
    const uint32_t port;
    // The enabled port is the bypass turned round.
    const bool inverted;
    // Refers to the owning UI's member, which is declared before the writers and so outlives them.
    const Host& host;
    bool takingHostValue = false;
};

const LV2UI_Descriptor Lv2EditorUi::descriptor {
    Lv2Uris::ui,
    [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        return instantiate (pluginUri, write, controller, widget, features);
    },
    [] (LV2UI_Handle handle) { delete &from (handle); },
    [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        from (handle).portEvent (port, size, protocol, buffer);
    },
    extensionData,
};

const LV2UI_Idle_Interface Lv2EditorUi::idleInterface {
    [] (LV2UI_Handle handle)
    {
        // Returning 0 asks the host to keep calling; any other value would tell it that the UI has
        // closed.
        from (handle).eventLoop.idle();
        return 0;
    },
};

LV2UI_Handle Lv2EditorUi::instantiate (const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                                       LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* parent = Lv2Features::find<void> (features, LV2_UI__parent);
    auto* plugin = Lv2Features::find<Lv2PluginInstance> (features, LV2_INSTANCE_ACCESS_URI);

    // A null handle reports failure. Resize and touch are not checked here because the UI works
    // without them.
    if (pluginUri == nullptr || std::strcmp (pluginUri, Lv2Uris::plugin) != 0 || write == nullptr
        || widget == nullptr || parent == nullptr || plugin == nullptr)
        return nullptr;

    const Host host { write, controller, Lv2Features::find<const LV2UI_Resize> (features, LV2_UI__resize),
                      Lv2Features::find<const LV2UI_Touch> (features, LV2_UI__touch) };
    // The host owns the object from here on, as an opaque handle, and the descriptor's cleanup
    // callback deletes it.
    auto* ui = new Lv2EditorUi (*plugin, host, parent, Lv2Features::offers (features, LV2_UI__idleInterface));
    PluginMessageThread::runHeld ([ui, widget] { *widget = ui->editor->getWindowHandle(); });
    return ui;
}

Lv2EditorUi::Lv2EditorUi (Lv2PluginInstance& pluginToUse, const Host& hostToUse, void* parentWindow, bool hostCallsIdle)
    : plugin (pluginToUse), host (hostToUse), eventLoop (hostCallsIdle)
{
    auto& processor = plugin.getProcessor();

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            portWriters.push_back (std::make_unique<PortWriter> (*ranged, Lv2PortLayout::portOfParameter (parameter->getParameterIndex()),
                                                                 false, host));

    // Bypass answers to the enabled port, inverted. If it is also among the parameters above, it
    // has two writers, one for each port.
    if (auto* bypass = processor.getBypassParameter())
        portWriters.push_back (std::make_unique<PortWriter> (*bypass, Lv2PortLayout::enabled, true, host));

    PluginMessageThread::runHeld ([this, &processor, parentWindow]
    {
        editor.reset (processor.createEditorIfNeeded());

        // Only a host that can be asked for a size is offered the user's.
        if (auto* pedal = dynamic_cast<VortellineAudioProcessorEditor*> (editor.get()); pedal != nullptr && host.resize != nullptr)
            pedal->setHostViewResizer (this);

        showIn (parentWindow);
    });
}

Lv2EditorUi::~Lv2EditorUi()
{
    // Member destruction would drop the editor too, but outside runHeld. The writers are still
    // listening while it goes.
    PluginMessageThread::runHeld ([this] { editor.reset(); });
}

Lv2EditorUi& Lv2EditorUi::from (LV2UI_Handle handle) noexcept
{
    return *static_cast<Lv2EditorUi*> (handle);
}

const void* Lv2EditorUi::extensionData (const char* uri)
{
    return uri != nullptr && std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

void Lv2EditorUi::showIn (void* parentWindow)
{
    // Opacity comes first because addToDesktop requests a semi-transparent window for a component
    // that is not opaque.
    editor->setOpaque (true);
    editor->addToDesktop (0, parentWindow);
    editor->setVisible (true);
    requestSize (editor->getWidth(), editor->getHeight());
}

void Lv2EditorUi::portEvent (uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
    // Only a single plain float is understood; anything else is dropped before the buffer is read.
    if (protocol != floatProtocol || size != sizeof (float) || buffer == nullptr)
        return;

    float value = 0.0f;
    std::memcpy (&value, buffer, sizeof (value));

    for (auto& writer : portWriters)
        if (writer->getPort() == port)
            PluginMessageThread::runHeld ([&writer, value] { writer->takeHostValue (value); });
}

bool Lv2EditorUi::requestSize (int width, int height) const
{
    // A ui_resize result of 0 means success. A host without the feature gives false, and no call
    // is made.
    return host.resize != nullptr && host.resize->ui_resize != nullptr
        && host.resize->ui_resize (host.resize->handle, inHostPixels (width), inHostPixels (height)) == 0;
}

int Lv2EditorUi::inHostPixels (int editorPixels) const
{
    // Rounds to the nearest whole pixel: 301 editor pixels at a scale of 1.5 make 451.5, which
    // becomes 452.
    return (int) std::lround (editorPixels * hostPixelsPerEditorPixel (*editor));
}

bool Lv2EditorUi::resizeHostView (int width, int height)
{
    return requestSize (width, height);
}
