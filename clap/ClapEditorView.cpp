#include "ClapEditorView.h"

#include "processor/PluginMessageThread.h"

#include <cmath>
#include <cstring>
#include <utility>

#if JUCE_WINDOWS
const char* const ClapEditorView::windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const ClapEditorView::windowApi = CLAP_WINDOW_API_X11;
#endif

namespace
{
void* nativeHandleOf (const clap_window_t& window)
{
#if JUCE_WINDOWS
    return window.win32;
#else
    return reinterpret_cast<void*> (window.x11);
#endif
}
} // namespace

// Without a host timer the framework's own thread dispatches the messages,
// and the host's calls come from another thread: they then hold that thread
// still while they touch the editor.
template <typename Function>
void ClapEditorView::onMessageThread (Function&& function)
{
    PluginMessageThread::runHeld (std::forward<Function> (function));
}

ClapEditorView::ClapEditorView (juce::AudioProcessor& processor, const clap_host_t& host) : eventLoop (host)
{
    onMessageThread ([this, &processor] { editor.reset (processor.createEditorIfNeeded()); });
}

ClapEditorView::~ClapEditorView()
{
    onMessageThread ([this] { editor.reset(); });
}

bool ClapEditorView::supports (const char* api, bool isFloating) noexcept
{
    return ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

void ClapEditorView::getSize (uint32_t& width, uint32_t& height) const
{
    onMessageThread ([this, &width, &height]
    {
        auto scale = (double) juce::Desktop::getInstance().getGlobalScaleFactor();

        if (const auto* peer = editor->getPeer())
            scale *= peer->getPlatformScaleFactor();

        width = (uint32_t) std::lround (editor->getWidth() * scale);
        height = (uint32_t) std::lround (editor->getHeight() * scale);
    });
}

bool ClapEditorView::setParent (const clap_window_t& window)
{
    if (window.api == nullptr || std::strcmp (window.api, windowApi) != 0 || nativeHandleOf (window) == nullptr || attached)
        return false;

    onMessageThread ([this, &window]
    {
        editor->setOpaque (true);
        editor->addToDesktop (0, nativeHandleOf (window));
        editor->setVisible (true);
    });

    attached = true;
    return true;
}

bool ClapEditorView::setVisible (bool shouldBeVisible)
{
    if (! attached)
        return false;

    onMessageThread ([this, shouldBeVisible] { editor->setVisible (shouldBeVisible); });
    return true;
}

void ClapEditorView::onTimer (clap_id timerId)
{
    eventLoop.onTimer (timerId);
}
