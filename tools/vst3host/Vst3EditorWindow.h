#pragma once

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A VST3 editor view in a top-level window of the host's own, as a Windows
// host shows it: the view attached to the window's HWND, on the thread that
// runs the message loop, in a process that scales its windows to each
// display itself (per-monitor DPI aware), as DAWs do. The window sits
// borderless at the screen's top-left corner, so that the screen's corner
// shows the editor alone, and takes the size the view asks its frame for.
class Vst3EditorWindow
{
public:
    ~Vst3EditorWindow();

    Vst3EditorWindow (const Vst3EditorWindow&) = delete;
    Vst3EditorWindow& operator= (const Vst3EditorWindow&) = delete;

    // Returns nullptr and sets error when the controller offers no editor
    // for a window handle or attaching it fails.
    static std::unique_ptr<Vst3EditorWindow> open (Steinberg::Vst::IEditController& controller, std::string& error);

    // Hands the view the display's scale, as hosts do on a display scaled to
    // 150 or 200 %; false when the view takes none.
    bool setContentScale (double scale);

    // Runs the thread's message loop for the time, or until done returns
    // true (checked whenever messages have been handled and at least every
    // pollInterval); returns done's last answer.
    void runMessagesFor (std::chrono::milliseconds time);
    bool runMessagesUntil (const std::function<bool()>& done, std::chrono::milliseconds patience);

    HWND hostWindow() const noexcept { return window; }

    // The window the plug-in put inside the host's, or nullptr.
    HWND pluginWindow() const noexcept;

    // Detaches the view, as a host closing the editor does; true when the
    // view agreed. The destructor closes a window still open.
    bool close();

    static constexpr std::chrono::milliseconds pollInterval { 20 };

private:
    class Frame;

    Vst3EditorWindow (HWND window, Steinberg::IPtr<Steinberg::IPlugView> view);

    HWND window;
    Steinberg::IPtr<Steinberg::IPlugView> view;
    std::unique_ptr<Frame> frame;
    bool attached = false;
};
