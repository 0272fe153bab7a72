// Registers a timer with the host on Linux and BSD and dispatches pending JUCE events whenever it
// fires; on other platforms it does nothing. The macro must precede the JUCE include to take
// effect.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapGuiEventLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

struct ClapGuiEventLoop::HostDriven
{
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> loop;
};

ClapGuiEventLoop::ClapGuiEventLoop (const clap_host_t& hostToUse)
    : host (hostToUse),
      timers (static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT)))
{
    if (timers == nullptr || timers->register_timer == nullptr || timers->unregister_timer == nullptr)
        return;

    if (! timers->register_timer (&host, periodMs, &timerId))
    {
        // The destructor takes a valid ID to mean a registered timer, so a failed registration
        // must not leave one.
        timerId = CLAP_INVALID_ID;
        return;
    }

    // Made only once the timer is running, since nothing else here would dispatch the events.
    hostDriven = std::make_unique<HostDriven>();
}

void ClapGuiEventLoop::onTimer (clap_id id)
{
    if (hostDriven != nullptr && id == timerId)
        hostDriven->loop->processPendingEvents();
}
#else
struct ClapGuiEventLoop::HostDriven
{
};

ClapGuiEventLoop::ClapGuiEventLoop (const clap_host_t& hostToUse) : host (hostToUse) {}

void ClapGuiEventLoop::onTimer (clap_id) {}
#endif

ClapGuiEventLoop::~ClapGuiEventLoop()
{
    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}
