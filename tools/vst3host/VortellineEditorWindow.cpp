// Opens a VST3 bundle's editor in a real top-level window, as a Windows host
// does: the view is attached to the window's HWND and the thread runs the
// message loop. The window sits borderless at the screen's top-left corner,
// so that a screenshot of the screen's corner shows the editor alone.
//
// Prints "shown" once the view has been attached and drawn for a moment, then
// keeps the window open until the file CLOSE_REQUEST exists (or a minute has
// passed), and exits 0 only if attaching and removing the view succeeded.
//
// Usage: vortelline-editor-window BUNDLE CLOSE_REQUEST

#include "Vst3Plugin.h"

#include <pluginterfaces/gui/iplugview.h>

#include <windows.h>

#include <iostream>
#include <string>

using namespace Steinberg;

namespace
{
constexpr UINT_PTR pollTimer = 1;
constexpr UINT pollMilliseconds = 50;
constexpr int pollsBeforeShown = 40;   // two seconds of drawing
constexpr int pollsBeforeGivingUp = 1200;

struct WindowState
{
    std::string closeRequest;
    IPlugView* view = nullptr;
    int polls = 0;
    bool removed = false;
};

bool fileExists (const std::string& path)
{
    return GetFileAttributesA (path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LRESULT CALLBACK windowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<WindowState*> (GetWindowLongPtrW (window, GWLP_USERDATA));

    if (message == WM_TIMER && wParam == pollTimer && state != nullptr)
    {
        if (++state->polls == pollsBeforeShown)
            std::cout << "shown" << std::endl;

        // Hosts close an editor from their running message loop, which the
        // plug-in's window may still need while it goes.
        if ((state->polls > pollsBeforeShown && fileExists (state->closeRequest)) || state->polls > pollsBeforeGivingUp)
        {
            KillTimer (window, pollTimer);
            state->removed = state->view->removed() == kResultOk;
            PostQuitMessage (0);
        }

        return 0;
    }

    return DefWindowProcW (window, message, wParam, lParam);
}

HWND createHostWindow (int width, int height, WindowState& state)
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"VortellineEditorHost";
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    RegisterClassW (&windowClass);

    auto* window = CreateWindowExW (0, windowClass.lpszClassName, L"Vortelline", WS_POPUP | WS_VISIBLE,
                                    0, 0, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window != nullptr)
        SetWindowLongPtrW (window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&state));
    return window;
}

void runMessageLoop (HWND window)
{
    SetTimer (window, pollTimer, pollMilliseconds, nullptr);
    MSG message;
    while (GetMessageW (&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vortelline-editor-window BUNDLE CLOSE_REQUEST\n";
        return 2;
    }

    std::string error;
    const auto loaded = Vst3Plugin::createFromBundle (argv[1], error);
    auto& plugin = loaded.plugin;
    if (plugin == nullptr)
    {
        std::cerr << "cannot create the plug-in: " << error << '\n';
        return 1;
    }

    auto view = owned (plugin->controller().createView (Vst::ViewType::kEditor));
    ViewRect size {};
    if (view == nullptr || view->getSize (&size) != kResultOk
        || view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue)
    {
        std::cerr << "the plug-in offers no editor view for a window handle\n";
        return 1;
    }

    WindowState state { argv[2], view.get() };
    auto* window = createHostWindow (size.getWidth(), size.getHeight(), state);
    if (window == nullptr || view->attached (window, kPlatformTypeHWND) != kResultOk)
    {
        std::cerr << "attaching the editor to a window failed\n";
        return 1;
    }

    runMessageLoop (window);

    view = nullptr;
    DestroyWindow (window);
    std::cout << "closed" << std::endl;
    return state.removed ? 0 : 1;
}
