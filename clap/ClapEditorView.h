#pragma once

#include "ClapGuiEventLoop.h"

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The pedal's editor inside a window of the host's: an X11 window on Linux,
// an HWND on Windows. It has one size, the pedal's.
class ClapEditorView
{
public:
    ClapEditorView (juce::AudioProcessor& processor, const clap_host_t& host);
    ~ClapEditorView();
    ClapEditorView (const ClapEditorView&) = delete;
    ClapEditorView& operator= (const ClapEditorView&) = delete;

    static const char* const windowApi;
    static bool supports (const char* api, bool isFloating) noexcept;

    // In the host window's pixels, which on a scaled screen are more than the
    // editor's own.
    void getSize (uint32_t& width, uint32_t& height) const;
    bool setParent (const clap_window_t& window);
    bool setVisible (bool shouldBeVisible);
    void onTimer (clap_id timerId);

private:
    template <typename Function>
    static void onMessageThread (Function&& function);

    ClapGuiEventLoop eventLoop;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool attached = false;
};
