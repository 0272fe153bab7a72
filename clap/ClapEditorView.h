#pragma once

#include "ClapGuiEventLoop.h"

#include "editor/HostViewResizer.h"

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The pedal's editor inside a window of the host's: an X11 window on Linux,
// an HWND on Windows. The user cannot drag it to a size; the pedal's own
// menu offers its sizes, which it asks the host for (request_resize).
class ClapEditorView : private HostViewResizer
{
public:
    ClapEditorView (juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapEditorView() override;
    ClapEditorView (const ClapEditorView&) = delete;
    ClapEditorView& operator= (const ClapEditorView&) = delete;

    static const char* const windowApi;
    static bool supports (const char* api, bool isFloating) noexcept;

    // In the host window's pixels, which on a scaled screen are more than the
    // editor's own.
    void getSize (uint32_t& width, uint32_t& height) const;
    // Takes one of the pedal's sizes only: a host gives one back this way
    // when it could not follow a request it had taken.
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool setVisible (bool shouldBeVisible);
    void onTimer (clap_id timerId);

private:
    template <typename Function>
    static void onMessageThread (Function&& function);

    bool resizeHostView (int width, int height) override;
    uint32_t inHostPixels (int editorPixels) const;

    const clap_host_t& host;
    const clap_host_gui_t* const hostGui;
    ClapGuiEventLoop eventLoop;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool attached = false;
};
