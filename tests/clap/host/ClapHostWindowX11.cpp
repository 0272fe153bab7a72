/*
 * Opens an X11 window on a display connection of its own, injects input through the XTest
 * extension and polls at intervals. XTest input enters at the server as if from the real pointer
 * and keyboard, so the server decides which window gets it. Requests are buffered by Xlib, which
 * is why the methods that change something end in XSync().
 */
#include "ClapHostWindow.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <thread>

namespace
{
KeySym keySymOf (ClapHostWindow::Key key)
{
    switch (key)
    {
        case ClapHostWindow::Key::menu: return XK_Menu;
        case ClapHostWindow::Key::down: return XK_Down;
        case ClapHostWindow::Key::right: return XK_Right;
        case ClapHostWindow::Key::enter: return XK_Return;
    }

    return NoSymbol;
}
} // namespace

struct ClapHostWindow::Platform
{
    // The connection is owned along with the window, which has to be destroyed before the
    // connection is closed.
    Display* display;
    Window window;
};

ClapHostWindow::ClapHostWindow (std::unique_ptr<Platform> platformWindow)
    : platform (std::move (platformWindow))
{
}

ClapHostWindow::~ClapHostWindow()
{
    XDestroyWindow (platform->display, platform->window);
    XCloseDisplay (platform->display);
}

std::unique_ptr<ClapHostWindow> ClapHostWindow::open (int width, int height, std::string& error)
{
    // The null name takes the display from the DISPLAY environment variable.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        error = "no X display to open a window on";
        return nullptr;
    }

    // No window manager places or frames it, so that it stays in the
    // screen's corner however the screen is run.
    XSetWindowAttributes attributes {};
    // The server heeds these two fields only because their bits are in the mask given to
    // XCreateWindow().
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
    const auto window = XCreateWindow (display, DefaultRootWindow (display), 0, 0, (unsigned int) width,
                                       (unsigned int) height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow (display, window);
    // Waits until the server has created and mapped the window, so that its ID is already valid
    // for a plug-in using another connection.
    XSync (display, False);
    return std::unique_ptr<ClapHostWindow> (new ClapHostWindow (std::make_unique<Platform> (Platform { display, window })));
}

const char* ClapHostWindow::api() noexcept
{
    return CLAP_WINDOW_API_X11;
}

clap_window_t ClapHostWindow::clapWindow() const noexcept
{
    clap_window_t result {};
    result.api = CLAP_WINDOW_API_X11;
    result.x11 = platform->window;
    return result;
}

void* ClapHostWindow::nativeHandle() const noexcept
{
    // A Window is an integer ID, not an address: the pointer only carries it and must not be
    // dereferenced.
    return reinterpret_cast<void*> (platform->window);
}

// The window's corner is the screen's, so its points are the screen's.
void ClapHostWindow::clickEmbedded (int x, int y)
{
    constexpr unsigned int leftButton = 1;
    // The -1 means the screen the pointer is on. The button events carry no position, so the
    // pointer has to be moved first.
    XTestFakeMotionEvent (platform->display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (platform->display, leftButton, True, CurrentTime);
    XTestFakeButtonEvent (platform->display, leftButton, False, CurrentTime);
    XSync (platform->display, False);
}

void ClapHostWindow::pressKeys (const std::vector<Key>& keys)
{
    for (const auto key : keys)
    {
        // XTest takes keycodes, which depend on the keyboard map the server has loaded.
        const auto code = XKeysymToKeycode (platform->display, keySymOf (key));
        XTestFakeKeyEvent (platform->display, code, True, CurrentTime);
        XTestFakeKeyEvent (platform->display, code, False, CurrentTime);
    }

    XSync (platform->display, False);
}

std::optional<ClapHostWindow::Child> ClapHostWindow::embeddedChild() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (platform->display, platform->window, &root, &parent, &children, &count) == 0)
        return std::nullopt;

    std::optional<Child> found;
    XWindowAttributes attributes {};

    // XQueryTree() lists children from the bottom of the stack up, so this is the lowest one.
    // IsViewable also needs every ancestor to be mapped.
    if (count > 0 && XGetWindowAttributes (platform->display, children[0], &attributes) != 0)
        found = Child { attributes.map_state == IsViewable, attributes.width, attributes.height };

    // Xlib allocated the list, and it has to be freed even when the attributes could not be read.
    if (children != nullptr)
        XFree (children);

    return found;
}

void ClapHostWindow::runEventLoop (std::chrono::milliseconds interval, const std::function<bool()>& poll)
{
    for (;;)
    {
        // The host's own window asks for no events; what comes is let go.
        while (XPending (platform->display) > 0)
        {
            XEvent event;
            XNextEvent (platform->display, &event);
        }

        // The first poll comes at once, before any sleep. The interval is a pause between polls,
        // so 10 ms with a poll of 3 ms gives a round of about 13 ms.
        if (! poll())
            return;

        std::this_thread::sleep_for (interval);
    }
}
