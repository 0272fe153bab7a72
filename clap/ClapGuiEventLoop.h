#pragma once

#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <memory>

// Runs the framework's messages on the host's main thread, from a timer the
// host keeps, while the editor is open: the editor's windows then live on
// the thread the host calls the editor from. A Linux host without timers
// leaves them to the framework's own message thread; on Windows the host's
// message loop dispatches them anyway.
class ClapGuiEventLoop
{
public:
    explicit ClapGuiEventLoop (const clap_host_t& host);
    ~ClapGuiEventLoop();
    ClapGuiEventLoop (const ClapGuiEventLoop&) = delete;
    ClapGuiEventLoop& operator= (const ClapGuiEventLoop&) = delete;

    void onTimer (clap_id timerId);

private:
    // Often enough for the editor's animations and the pointer to feel
    // immediate, seldom enough to cost nothing measurable while idle.
    static constexpr uint32_t periodMs = 10;

    struct HostDriven;

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::unique_ptr<HostDriven> hostDriven;
};
