#pragma once

#include <memory>

// Runs the framework's messages on the host's UI thread, from the host's
// idle calls, while the editor is open: the editor's windows then live on
// the thread the host calls the UI from. A host that makes no idle calls
// leaves them to the framework's own message thread.
class Lv2GuiEventLoop
{
public:
    explicit Lv2GuiEventLoop (bool hostCallsIdle);
    ~Lv2GuiEventLoop();
    Lv2GuiEventLoop (const Lv2GuiEventLoop&) = delete;
    Lv2GuiEventLoop& operator= (const Lv2GuiEventLoop&) = delete;

    void idle();

private:
    struct HostDriven;
    std::unique_ptr<HostDriven> hostDriven;
};
