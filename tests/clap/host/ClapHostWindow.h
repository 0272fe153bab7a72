#pragma once

#include <clap/ext/gui.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A top-level window of the host's own, at the screen's top-left corner and
// without a frame, for a plug-in's GUI to embed itself into: an X11
// window on Linux, a Win32 one on Windows. The VST3 host tests embed the
// VST3's view in it too.
class ClapHostWindow
{
public:
    ~ClapHostWindow();

    ClapHostWindow (const ClapHostWindow&) = delete;
    ClapHostWindow& operator= (const ClapHostWindow&) = delete;

    // Returns nullptr and sets error when there is no display to open it on.
    static std::unique_ptr<ClapHostWindow> open (int width, int height, std::string& error);

    // The window API the platform's plug-ins embed with.
    static const char* api() noexcept;

    // The window, to hand to gui.set_parent().
    clap_window_t clapWindow() const noexcept;
    // The same as the platform's handle (a Window ID or an HWND), as
    // IPlugView::attached() takes it.
    void* nativeHandle() const noexcept;

    // The first window the plug-in put inside this one, as the window
    // system sees it now; nothing while there is none.
    struct Child
    {
        bool shown;
        int width, height;
    };

    std::optional<Child> embeddedChild() const;

    // What a user does to the embedded window, through the window system:
    // a click of the left button at a point of it (in its pixels), then
    // keys pressed and released one after the other, which go where the
    // click put the keyboard focus.
    enum class Key
    {
        menu,
        down,
        right,
        enter,
    };

    void clickEmbedded (int x, int y);
    void pressKeys (const std::vector<Key>& keys);

    // Runs the thread's event loop (the platform's own: a Win32 message
    // loop on Windows), calling poll every interval, until poll returns
    // false.
    void runEventLoop (std::chrono::milliseconds interval, const std::function<bool()>& poll);

private:
    struct Platform;
    explicit ClapHostWindow (std::unique_ptr<Platform> platform);

    std::unique_ptr<Platform> platform;
};
