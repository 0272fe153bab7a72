#pragma once

#include "Lv2GuiEventLoop.h"
#include "Lv2PluginInstance.h"

#include "editor/HostViewResizer.h"

#include <lv2/ui/ui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The pedal's editor as an LV2 UI, embedded in the host's X11 window. The
// host owns the control ports: what the editor changes is written to them,
// with the gestures that frame it, and what the host writes to them shows
// in the editor. A host that offers ui:resize is asked for each size the
// user chooses from the pedal's menu.
class Lv2EditorUi final : private HostViewResizer
{
public:
    static const LV2UI_Descriptor descriptor;

    ~Lv2EditorUi() override;

private:
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
    };

    class PortWriter;

    Lv2EditorUi (Lv2PluginInstance& plugin, const Host& host, void* parentWindow, bool hostCallsIdle);

    static Lv2EditorUi& from (LV2UI_Handle handle) noexcept;
    static LV2UI_Handle instantiate (const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
                                     LV2UI_Widget* widget, const LV2_Feature* const* features);
    static const void* extensionData (const char* uri);

    void showIn (void* parentWindow);
    void portEvent (uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);

    // Asks the host to give the editor's window this size, in editor pixels;
    // true when the host took it.
    bool requestSize (int width, int height) const;
    int inHostPixels (int editorPixels) const;

    bool resizeHostView (int width, int height) override;

    static const LV2UI_Idle_Interface idleInterface;

    Lv2PluginInstance& plugin;
    const Host host;
    Lv2GuiEventLoop eventLoop;
    std::vector<std::unique_ptr<PortWriter>> portWriters;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
