/*
 * Stands in for a host window: it answers a view's resize requests, logging the sizes around each
 * one, and on Linux also runs the view's descriptors and timers. Requests go through resizeView
 * into made, which requests() copies out under the same mutex. The handler and timer lists have no
 * lock, so registration and dispatch() belong on one thread.
 */
#include "RecordingPlugFrame.h"

#include <algorithm>

#if defined(__linux__)
 #include <poll.h>
#endif

using namespace Steinberg;

DEF_CLASS_IID (IPlugFrame)
#if defined(__linux__)
DEF_CLASS_IID (Linux::IRunLoop)
#endif

RecordingPlugFrame::RecordingPlugFrame (IPlugView& viewToFrame, bool takes) : view (viewToFrame), takesSizes (takes)
{
}

tresult PLUGIN_API RecordingPlugFrame::queryInterface (const TUID iid, void** object)
{
    // On Linux the class has two interface bases; FUnknown is answered through IPlugFrame, so
    // asking for it gives the same pointer each time.
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }

#if defined(__linux__)
    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        *object = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }
#endif

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RecordingPlugFrame::resizeView (IPlugView* resized, ViewRect* newSize)
{
    if (resized != &view || newSize == nullptr)
        return kInvalidArgument;

    ViewRect before {}, after {};
    view.getSize (&before);

    // The view's size is asked on both sides of this call, so the order matters: a refused request
    // skips it and logs what the view reports with no onSize in between.
    if (takesSizes)
        view.onSize (newSize);

    view.getSize (&after);

    {
        // Locked only for the append: the calls into the view above run without the mutex, so a
        // view that calls back into resizeView or requests() does not deadlock.
        const std::lock_guard<std::mutex> lock (mutex);
        made.push_back ({ newSize->getWidth(), newSize->getHeight(), before.getWidth(), before.getHeight(), after.getWidth(),
                          after.getHeight() });
    }

    return takesSizes ? kResultTrue : kResultFalse;
}

std::vector<RecordingPlugFrame::Request> RecordingPlugFrame::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return made;
}

#if defined(__linux__)
tresult PLUGIN_API RecordingPlugFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    eventHandlers.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API RecordingPlugFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    eventHandlers.erase (std::remove_if (eventHandlers.begin(), eventHandlers.end(), [handler] (const auto& e) { return e.handler == handler; }),
                         eventHandlers.end());
    return kResultOk;
}

tresult PLUGIN_API RecordingPlugFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    const std::chrono::milliseconds period (milliseconds);
    timers.push_back ({ handler, period, std::chrono::steady_clock::now() + period });
    return kResultOk;
}

tresult PLUGIN_API RecordingPlugFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }), timers.end());
    return kResultOk;
}

// A handler may register or unregister others while it runs: each round
// works on a copy.
void RecordingPlugFrame::dispatch()
{
    const auto handlers = eventHandlers;
    std::vector<pollfd> descriptors;

    for (const auto& e : handlers)
        descriptors.push_back ({ e.fd, POLLIN, 0 });

    // The timeout of 0 makes poll return at once. Entry i of descriptors was built from entry i of
    // handlers, which is how a ready descriptor finds its handler.
    if (! descriptors.empty() && poll (descriptors.data(), descriptors.size(), 0) > 0)
        for (size_t i = 0; i < descriptors.size(); ++i)
            if ((descriptors[i].revents & POLLIN) != 0)
                handlers[i].handler->onFDIsSet (handlers[i].fd);

    const auto now = std::chrono::steady_clock::now();
    // Copied before the loop below moves the due times, so the copy still shows which timers are
    // due.
    auto dueTimers = timers;

    // Rescheduled from now, not from the old due time, so missed periods are dropped: a 10 ms
    // timer due at 100 and served at 135 fires once and is next due at 145.
    for (auto& timer : timers)
        if (timer.due <= now)
            timer.due = now + timer.period;

    for (const auto& timer : dueTimers)
        if (timer.due <= now)
            timer.handler->onTimer();
}
#else
void RecordingPlugFrame::dispatch()
{
}
#endif
