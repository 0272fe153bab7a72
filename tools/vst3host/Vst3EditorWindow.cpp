#include "Vst3EditorWindow.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

using namespace Steinberg;

// The SDK's sources the host library builds define the interface IDs they
// use; these two only a window needs.
namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
}

namespace
{
constexpr const wchar_t* windowClassName = L"VortellineEditorHost";

void registerWindowClass()
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = windowClassName;
    windowClass.hCursor = LoadCursor (nullptr, IDC_ARROW);
    // A second registration of the class fails harmlessly.
    RegisterClassW (&windowClass);
}

// DAWs on Windows say they scale their windows to each display themselves,
// and the framework takes other paths for the plug-in's window where they
// do. Only the first call of a process counts; later ones fail harmlessly.
void declarePerMonitorDpiAwareness()
{
    SetProcessDpiAwarenessContext (DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

void handleWaitingMessages()
{
    MSG message;

    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}
} // namespace

// The host's side of the view: a view that changes its size asks for the
// window to follow.
class Vst3EditorWindow::Frame : public IPlugFrame
{
public:
    explicit Frame (HWND hostWindow) : window (hostWindow) {}
    virtual ~Frame() = default;

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        SetWindowPos (window, nullptr, 0, 0, newSize->getWidth(), newSize->getHeight(), SWP_NOMOVE | SWP_NOZORDER);
        return view->onSize (newSize);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, FUnknown::iid, IPlugFrame)
        QUERY_INTERFACE (iid, object, IPlugFrame::iid, IPlugFrame)
        *object = nullptr;
        return kNoInterface;
    }

    // Owned by the window, which takes it back from the view before it goes.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    HWND window;
};

Vst3EditorWindow::Vst3EditorWindow (HWND hostWindow, IPtr<IPlugView> editorView)
    : window (hostWindow), view (std::move (editorView)), frame (std::make_unique<Frame> (hostWindow))
{
}

Vst3EditorWindow::~Vst3EditorWindow()
{
    close();
    view->setFrame (nullptr);
    view = nullptr;
    DestroyWindow (window);
}

std::unique_ptr<Vst3EditorWindow> Vst3EditorWindow::open (Vst::IEditController& controller, std::string& error)
{
    auto view = owned (controller.createView (Vst::ViewType::kEditor));
    ViewRect size {};

    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeHWND) != kResultTrue
        || view->getSize (&size) != kResultOk)
    {
        error = "the plug-in offers no editor view for a window handle";
        return nullptr;
    }

    declarePerMonitorDpiAwareness();
    registerWindowClass();
    auto* hostWindow = CreateWindowExW (0, windowClassName, L"Vortelline", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                        0, 0, size.getWidth(), size.getHeight(), nullptr, nullptr,
                                        GetModuleHandleW (nullptr), nullptr);

    if (hostWindow == nullptr)
    {
        error = "CreateWindowEx failed with error " + std::to_string (GetLastError());
        return nullptr;
    }

    std::unique_ptr<Vst3EditorWindow> editorWindow (new Vst3EditorWindow (hostWindow, view));

    if (view->setFrame (editorWindow->frame.get()) != kResultOk
        || view->attached (hostWindow, kPlatformTypeHWND) != kResultOk)
    {
        error = "attaching the editor to a window failed";
        return nullptr;
    }

    editorWindow->attached = true;
    return editorWindow;
}

bool Vst3EditorWindow::setContentScale (double scale)
{
    FUnknownPtr<IPlugViewContentScaleSupport> scaling (view);
    return scaling && scaling->setContentScaleFactor ((IPlugViewContentScaleSupport::ScaleFactor) scale) == kResultTrue;
}

void Vst3EditorWindow::runMessagesFor (std::chrono::milliseconds time)
{
    runMessagesUntil ([] { return false; }, time);
}

bool Vst3EditorWindow::runMessagesUntil (const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + patience;

    for (;;)
    {
        handleWaitingMessages();

        if (done())
            return true;

        const auto now = Clock::now();

        if (now >= end)
            return false;

        const auto wait = std::min (std::chrono::duration_cast<std::chrono::milliseconds> (end - now), pollInterval);
        MsgWaitForMultipleObjects (0, nullptr, FALSE, (DWORD) wait.count(), QS_ALLINPUT);
    }
}

HWND Vst3EditorWindow::pluginWindow() const noexcept
{
    return GetWindow (window, GW_CHILD);
}

bool Vst3EditorWindow::close()
{
    if (! attached)
        return true;

    attached = false;
    return view->removed() == kResultOk;
}
