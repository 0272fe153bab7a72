/*
 * Opens a frameless Win32 window, posts synthetic input to the window embedded in it and runs the
 * thread's message loop. Clicks and keys are posted, not sent, so they wait in the message queue
 * until a loop such as runEventLoop() dispatches them. The window belongs to the thread that
 * called open(): that thread has to run the loop and destroy the window.
 */
#include "ClapHostWindow.h"

#include <windows.h>

namespace
{
constexpr const wchar_t* windowClassName = L"VortellineClapHost";
// Timer IDs are per window, so a timer numbered 1 on a plug-in's own window is a different one.
constexpr UINT_PTR pollTimer = 1;

void registerWindowClass()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = windowClassName;
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
    // A second registration of the class fails harmlessly.
    RegisterClassW (&windowClass);
}

WPARAM virtualKeyOf (ClapHostWindow::Key key)
{
    switch (key)
    {
        case ClapHostWindow::Key::menu: return VK_APPS;
        case ClapHostWindow::Key::down: return VK_DOWN;
        case ClapHostWindow::Key::right: return VK_RIGHT;
        case ClapHostWindow::Key::enter: return VK_RETURN;
    }

    // Reached only by a value outside the enumerators.
    return 0;
}

// The repeat count and the scan code, as the keyboard driver sets them.
LPARAM keyMessageDetails (WPARAM virtualKey, bool released)
{
    // Enter has scan code 0x1C on the usual layouts: its press gives 0x001C0001 and its release
    // 0xC01C0001, where bits 30 and 31 say that the key was down and is going up.
    constexpr LPARAM once = 1;
    constexpr int scanCodeShift = 16;
    constexpr LPARAM releasedFlags = (LPARAM) 3 << 30;
    return once | ((LPARAM) MapVirtualKeyW ((UINT) virtualKey, MAPVK_VK_TO_VSC) << scanCodeShift) | (released ? releasedFlags : 0);
}
} // namespace

struct ClapHostWindow::Platform
{
    HWND window;
};

ClapHostWindow::ClapHostWindow (std::unique_ptr<Platform> platformWindow)
    : platform (std::move (platformWindow))
{
}

ClapHostWindow::~ClapHostWindow()
{
    // Windows destroys children with their parent, so a GUI still embedded here loses its window
    // too.
    DestroyWindow (platform->window);
}

std::unique_ptr<ClapHostWindow> ClapHostWindow::open (int width, int height, std::string& error)
{
    registerWindowClass();
    auto* window = CreateWindowExW (0, windowClassName, L"Vortelline", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                    0, 0, width, height, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);

    if (window == nullptr)
    {
        error = "CreateWindowEx failed with error " + std::to_string (GetLastError());
        return nullptr;
    }

    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<ClapHostWindow> (new ClapHostWindow (std::make_unique<Platform> (Platform { window })));
}

const char* ClapHostWindow::api() noexcept
{
    return CLAP_WINDOW_API_WIN32;
}

clap_window_t ClapHostWindow::clapWindow() const noexcept
{
    clap_window_t result {};
    result.api = CLAP_WINDOW_API_WIN32;
    result.win32 = platform->window;
    return result;
}

void* ClapHostWindow::nativeHandle() const noexcept
{
    return platform->window;
}

// Straight to the plug-in's window, whatever window the system has made
// the foreground one; the keys go to the window with the keyboard focus.
void ClapHostWindow::clickEmbedded (int x, int y)
{
    auto* child = GetWindow (platform->window, GW_CHILD);
    // Relative to the child's client area: (10, 20) is packed as 0x0014000A, with y in the high
    // half.
    const auto point = MAKELPARAM (x, y);
    PostMessageW (child, WM_MOUSEMOVE, 0, point);
    PostMessageW (child, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW (child, WM_LBUTTONUP, 0, point);
}

void ClapHostWindow::pressKeys (const std::vector<Key>& keys)
{
    for (const auto key : keys)
    {
        // The focus is read while posting, so an earlier click counts only once its messages have
        // been dispatched. With no focus window in this thread, the key goes to the first child.
        auto* focus = GetFocus();
        auto* target = focus != nullptr ? focus : GetWindow (platform->window, GW_CHILD);
        const auto virtualKey = virtualKeyOf (key);
        PostMessageW (target, WM_KEYDOWN, virtualKey, keyMessageDetails (virtualKey, false));
        PostMessageW (target, WM_KEYUP, virtualKey, keyMessageDetails (virtualKey, true));
    }
}

std::optional<ClapHostWindow::Child> ClapHostWindow::embeddedChild() const
{
    auto* child = GetWindow (platform->window, GW_CHILD);
    RECT area {};

    if (child == nullptr || ! GetClientRect (child, &area))
        return std::nullopt;

    return Child { IsWindowVisible (child) != FALSE, (int) (area.right - area.left), (int) (area.bottom - area.top) };
}

void ClapHostWindow::runEventLoop (std::chrono::milliseconds interval, const std::function<bool()>& poll)
{
    SetTimer (platform->window, pollTimer, (UINT) interval.count(), nullptr);
    MSG message;

    // The null window takes messages for all windows of the thread. WM_QUIT gives 0 and a failure
    // -1, and both end the loop.
    while (GetMessageW (&message, nullptr, 0, 0) > 0)
    {
        // Windows makes a WM_TIMER only when no posted message is waiting, so posted input is
        // handled before the next poll.
        if (message.message == WM_TIMER && message.hwnd == platform->window && message.wParam == pollTimer)
        {
            if (! poll())
                break;

            continue;
        }

        TranslateMessage (&message);
        DispatchMessageW (&message);
    }

    KillTimer (platform->window, pollTimer);
}
