#include "ClapEditorView.h"

#include "editor/PedalZoom.h"
#include "editor/VortellineAudioProcessorEditor.h"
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

const clap_host_gui_t* guiOf (const clap_host_t& host)
{
    const auto* gui = static_cast<const clap_host_gui_t*> (host.get_extension (&host, CLAP_EXT_GUI));
    return gui != nullptr && gui->request_resize != nullptr ? gui : nullptr;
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

ClapEditorView::ClapEditorView (juce::AudioProcessor& processor, const clap_host_t& hostToUse)
    : host (hostToUse), hostGui (guiOf (hostToUse)), eventLoop (hostToUse)
{
    onMessageThread ([this, &processor]
    {
        editor.reset (processor.createEditorIfNeeded());

        // A host without request_resize cannot be asked for another size.
        if (auto* pedal = dynamic_cast<VortellineAudioProcessorEditor*> (editor.get()); pedal != nullptr && hostGui != nullptr)
            pedal->setHostViewResizer (this);
    });
}

ClapEditorView::~ClapEditorView()
{
    onMessageThread ([this] { editor.reset(); });
}

bool ClapEditorView::supports (const char* api, bool isFloating) noexcept
{
    return ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0;
}

uint32_t ClapEditorView::inHostPixels (int editorPixels) const
{
    return (uint32_t) std::lround (editorPixels * hostPixelsPerEditorPixel (*editor));
}

void ClapEditorView::getSize (uint32_t& width, uint32_t& height) const
{
    onMessageThread ([this, &width, &height]
    {
        width = inHostPixels (editor->getWidth());
        height = inHostPixels (editor->getHeight());
    });
}

bool ClapEditorView::setSize (uint32_t width, uint32_t height)
{
    bool taken = false;

    onMessageThread ([this, width, height, &taken]
    {
        for (const auto percent : PedalZoom::percents)
        {
            const auto size = PedalZoom::sizeAt (percent);

            if (inHostPixels (size.width) == width && inHostPixels (size.height) == height)
            {
                editor->setSize (size.width, size.height);
                taken = true;
                return;
            }
        }
    });

    return taken;
}

// Runs on the message thread, which is the host's main thread but for a
// Linux host without timers: there the host may take the request now and
// call set_size later to go back, should it not manage.
bool ClapEditorView::resizeHostView (int width, int height)
{
    return hostGui->request_resize (&host, inHostPixels (width), inHostPixels (height));
}

bool ClapEditorView::setParent (const clap_window_t& window)
{
    // `attached` is not cleared again, so a view can be embedded once; a second call returns
    // false.
    if (window.api == nullptr || std::strcmp (window.api, windowApi) != 0 || nativeHandleOf (window) == nullptr || attached)
        return false;

    onMessageThread ([this, &window]
    {
        // Set before addToDesktop, which asks for a semi-transparent window when the component is
        // not opaque.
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
