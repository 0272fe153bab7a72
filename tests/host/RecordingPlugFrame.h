#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <mutex>
#include <vector>

// The host's side of a plug-in's view: the frame it is set in, which takes
// or refuses the sizes the view asks for (resizeView) and writes them down.
// A frame that takes a size goes through the sequence Steinberg describes:
// the view's size asked (still the old one), its window resized, the view
// told (onSize), its size asked again (now the new one). On Linux it is the
// host's run loop too, which a view needs for its events: the descriptors
// and timers it registers are served by dispatch(), on the thread that
// calls it, as a Linux host serves them on its UI thread.
class RecordingPlugFrame : public Steinberg::IPlugFrame
#if defined(__linux__)
    , public Steinberg::Linux::IRunLoop
#endif
{
public:
    RecordingPlugFrame (Steinberg::IPlugView& view, bool takesSizes);
    virtual ~RecordingPlugFrame() = default;

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    struct Request
    {
        int width, height;
        // What the view said its size was before and after the host's
        // window followed; unchanged when the size was refused.
        int widthBefore, heightBefore, widthAfter, heightAfter;
    };

    std::vector<Request> requests() const;

#if defined(__linux__)
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;
#endif

    // Serves the view's ready descriptors and due timers; nothing to do
    // where the system's message loop serves the view.
    void dispatch();

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    // The frame lives on the test's stack, longer than the view holds it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::IPlugView& view;
    const bool takesSizes;
    mutable std::mutex mutex;
    std::vector<Request> made;

#if defined(__linux__)
    struct EventHandler
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };

    std::vector<EventHandler> eventHandlers;
    std::vector<Timer> timers;
#endif
};
