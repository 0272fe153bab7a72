#pragma once

#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The host side that one plug-in instance is given: the clap_host_t and
// the extensions the tests offer (thread-check, timer-support, params,
// state, gui). It does what a plain host does and writes down what the
// plug-in asked of it, and every call the plug-in made where CLAP does not
// allow it (a host callback while it was being created, a main-thread call
// from another thread, an unknown timer), for the tests to check.
//
// The main thread is the one that made the host; the audio thread is named
// by the plug-in's owner.
class ClapHost
{
public:
    struct Options
    {
        // A host without timer-support leaves a plug-in to run its own
        // event loop.
        bool timerSupport = true;
        // What gui.request_resize answers; a host that takes a size has its
        // window follow.
        bool takesResizeRequests = true;
    };

    ClapHost();
    explicit ClapHost (Options options);

    ClapHost (const ClapHost&) = delete;
    ClapHost& operator= (const ClapHost&) = delete;

    const clap_host_t* clapHost() const noexcept { return &host; }

    void setAudioThread (std::thread::id id);
    // While set, the plug-in is being created and may not call its host.
    void setCreating (bool creating);

    struct Timer
    {
        clap_id id;
        uint32_t periodMilliseconds;
        std::chrono::steady_clock::time_point due;
    };

    // The timers whose time has come, each moved on by its period.
    std::vector<clap_id> takeDueTimers();
    std::vector<Timer> timers() const;
    // Whether the plug-in asked for on_main_thread since the last call.
    bool takeCallbackRequest();

    struct Requests
    {
        int dirtyMarks = 0;
        std::vector<clap_param_rescan_flags> parameterRescans;
        int flushRequests = 0;
        int callbackRequests = 0;
        int restartRequests = 0;
        int processRequests = 0;
        int resizeHintChanges = 0;
        std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
        int guiClosures = 0;
    };

    Requests requests() const;
    std::vector<std::string> misuses() const;
    // For the plug-in's owner, when the plug-in left something undone.
    void addMisuse (const std::string& what);

private:
    static ClapHost& of (const clap_host_t* host);
    bool isMainThread() const;
    bool isAudioThread() const;
    // Records a misuse when the call is not on the main thread; returns
    // whether it is.
    bool expectMainThread (const char* call);

    static const void* CLAP_ABI getExtension (const clap_host_t* host, const char* id);
    static void CLAP_ABI requestRestart (const clap_host_t* host);
    static void CLAP_ABI requestProcess (const clap_host_t* host);
    static void CLAP_ABI requestCallback (const clap_host_t* host);

    static bool CLAP_ABI isMainThreadCall (const clap_host_t* host);
    static bool CLAP_ABI isAudioThreadCall (const clap_host_t* host);

    static bool CLAP_ABI registerTimer (const clap_host_t* host, uint32_t periodMilliseconds, clap_id* timerId);
    static bool CLAP_ABI unregisterTimer (const clap_host_t* host, clap_id timerId);

    static void CLAP_ABI rescanParameters (const clap_host_t* host, clap_param_rescan_flags flags);
    static void CLAP_ABI clearParameter (const clap_host_t* host, clap_id parameterId, clap_param_clear_flags flags);
    static void CLAP_ABI requestFlush (const clap_host_t* host);

    static void CLAP_ABI markDirty (const clap_host_t* host);

    static void CLAP_ABI resizeHintsChanged (const clap_host_t* host);
    static bool CLAP_ABI requestResize (const clap_host_t* host, uint32_t width, uint32_t height);
    static bool CLAP_ABI requestShow (const clap_host_t* host);
    static bool CLAP_ABI requestHide (const clap_host_t* host);
    static void CLAP_ABI guiClosed (const clap_host_t* host, bool wasDestroyed);

    void noteCall (const char* call);

    const Options options;
    const std::thread::id mainThread;

    mutable std::mutex mutex;
    std::thread::id audioThread;
    bool creating = false;
    std::vector<Timer> registeredTimers;
    clap_id nextTimerId = 1;
    bool callbackPending = false;
    Requests made;
    std::vector<std::string> misuseRecords;

    clap_host_t host {};
    clap_host_thread_check_t threadCheck {};
    clap_host_timer_support_t timerSupport {};
    clap_host_params_t params {};
    clap_host_state_t state {};
    clap_host_gui_t gui {};
};
