/*
 * Plays the host's side of CLAP for a plug-in under test: it hands out function tables whose
 * static callbacks find their ClapHost again through host_data. The callbacks mostly just record
 * what the plug-in asked for, and note a misuse where a call breaks a rule on threads or on
 * creation. The test side reads these records as copies and takes due timers and callback requests
 * to act on them itself. One mutex guards the records, as calls may come from several threads. The
 * helpers that note calls and misuses lock it themselves, so callbacks must use them before taking
 * the lock.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr const char* hostName = "Vortelline CLAP test host";
constexpr const char* hostVendor = "Qev";
constexpr const char* hostVersion = "1.0";
} // namespace

ClapHost::ClapHost()
    : ClapHost (Options {})
{
}

// The constructing thread becomes the main thread for all later checks, so the host must be
// created on the thread that will make the plug-in's main-thread calls.
ClapHost::ClapHost (Options hostOptions)
    : options (hostOptions), mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    // The plug-in gets back to this object by its address, so the object must stay in place and
    // outlive the plug-in's use of the host.
    host.host_data = this;
    host.name = hostName;
    host.vendor = hostVendor;
    host.url = "";
    host.version = hostVersion;
    host.get_extension = getExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;

    threadCheck.is_main_thread = isMainThreadCall;
    threadCheck.is_audio_thread = isAudioThreadCall;

    timerSupport.register_timer = registerTimer;
    timerSupport.unregister_timer = unregisterTimer;

    params.rescan = rescanParameters;
    params.clear = clearParameter;
    params.request_flush = requestFlush;

    state.mark_dirty = markDirty;

    gui.resize_hints_changed = resizeHintsChanged;
    gui.request_resize = requestResize;
    gui.request_show = requestShow;
    gui.request_hide = requestHide;
    gui.closed = guiClosed;
}

// Works only for the clap_host_t filled in by the constructor, whose host_data is a ClapHost.
ClapHost& ClapHost::of (const clap_host_t* host)
{
    return *static_cast<ClapHost*> (host->host_data);
}

void ClapHost::setAudioThread (std::thread::id id)
{
    std::lock_guard<std::mutex> lock (mutex);
    audioThread = id;
}

// While this is set, noteCall() records the callbacks as misuses, since CLAP forbids a plug-in to
// use the host during create_plugin(). It has to be cleared again once the plug-in exists.
void ClapHost::setCreating (bool isCreating)
{
    std::lock_guard<std::mutex> lock (mutex);
    creating = isCreating;
}

bool ClapHost::isMainThread() const
{
    // Needs no lock: the id is set at construction, before a plug-in can call.
    return std::this_thread::get_id() == mainThread;
}

bool ClapHost::isAudioThread() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return std::this_thread::get_id() == audioThread;
}

void ClapHost::addMisuse (const std::string& what)
{
    std::lock_guard<std::mutex> lock (mutex);
    misuseRecords.push_back (what);
}

// Records a call from the wrong thread and leaves the consequence to the caller: the timer
// functions refuse such a call, the others still carry on. It must be called without the mutex
// held, because addMisuse() locks it.
bool ClapHost::expectMainThread (const char* call)
{
    if (isMainThread())
        return true;

    addMisuse (std::string (call) + " called off the main thread");
    return false;
}

void ClapHost::noteCall (const char* call)
{
    std::lock_guard<std::mutex> lock (mutex);

    if (creating)
        misuseRecords.push_back (std::string (call) + " called while the plug-in was being created");
}

// Returns a copy, so that the caller can go through it while the plug-in adds more.
std::vector<std::string> ClapHost::misuses() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return misuseRecords;
}

ClapHost::Requests ClapHost::requests() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return made;
}

std::vector<ClapHost::Timer> ClapHost::timers() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return registeredTimers;
}

// Gives the ids of the timers whose time has come and sets their next one. Just ids are returned,
// so the caller can run the plug-in's timer code without the lock held, and that code may register
// or unregister timers.
std::vector<clap_id> ClapHost::takeDueTimers()
{
    std::lock_guard<std::mutex> lock (mutex);
    const auto now = std::chrono::steady_clock::now();
    std::vector<clap_id> due;

    for (auto& timer : registeredTimers)
    {
        if (timer.due <= now)
        {
            due.push_back (timer.id);
            // Counts from now, not from the missed time, so late polling does not make up lost
            // ticks: a 30 ms timer due at 100 and polled at 175 fires once and is next due at 205.
            timer.due = now + std::chrono::milliseconds (timer.periodMilliseconds);
        }
    }

    return due;
}

bool ClapHost::takeCallbackRequest()
{
    std::lock_guard<std::mutex> lock (mutex);
    // Reads and clears the flag in one locked step. Several requests made since the last take
    // become one callback, while callbackRequests still counts each of them.
    return std::exchange (callbackPending, false);
}

// The tables returned are members of the host, so the pointers stay valid as long as it lives. An
// extension not listed here gives null, which tells the plug-in that the host lacks it.
const void* ClapHost::getExtension (const clap_host_t* host, const char* id)
{
    auto& self = of (host);

    if (id == nullptr)
    {
        self.noteCall ("clap_host.get_extension");
        return nullptr;
    }

    self.noteCall (("clap_host.get_extension (\"" + std::string (id) + "\")").c_str());

    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &self.threadCheck;
    // With the option off, the plug-in meets a host without timers and has to manage without them.
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return self.options.timerSupport ? &self.timerSupport : nullptr;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &self.params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &self.state;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &self.gui;

    return nullptr;
}

// Nothing is restarted here; the request is counted for the test to see. requestProcess() works
// the same way.
void ClapHost::requestRestart (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host.request_restart");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.restartRequests;
}

void ClapHost::requestProcess (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host.request_process");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.processRequests;
}

void ClapHost::requestCallback (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host.request_callback");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.callbackRequests;
    self.callbackPending = true;
}

// Answers from the thread that is really calling, so a plug-in that checks its threads gets a true
// answer.
bool ClapHost::isMainThreadCall (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host_thread_check.is_main_thread");
    return self.isMainThread();
}

bool ClapHost::isAudioThreadCall (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host_thread_check.is_audio_thread");
    return self.isAudioThread();
}

bool ClapHost::registerTimer (const clap_host_t* host, uint32_t periodMilliseconds, clap_id* timerId)
{
    auto& self = of (host);
    self.noteCall ("clap_host_timer_support.register_timer");

    if (! self.expectMainThread ("clap_host_timer_support.register_timer") || timerId == nullptr)
        return false;

    // Locked only now, as noteCall() and expectMainThread() take the same mutex, which a thread
    // cannot lock twice.
    std::lock_guard<std::mutex> lock (self.mutex);
    *timerId = self.nextTimerId++;
    // The first tick is due one full period after registration, not at once.
    self.registeredTimers.push_back ({ *timerId, periodMilliseconds,
                                       std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMilliseconds) });
    return true;
}

bool ClapHost::unregisterTimer (const clap_host_t* host, clap_id timerId)
{
    auto& self = of (host);
    self.noteCall ("clap_host_timer_support.unregister_timer");

    if (! self.expectMainThread ("clap_host_timer_support.unregister_timer"))
        return false;

    std::lock_guard<std::mutex> lock (self.mutex);
    auto& timers = self.registeredTimers;
    const auto found = std::find_if (timers.begin(), timers.end(), [&] (const auto& timer) { return timer.id == timerId; });

    if (found == timers.end())
    {
        // Written to the records directly, since addMisuse() would lock the mutex already held
        // here. Removing a timer twice ends up here as well.
        self.misuseRecords.push_back ("unregister_timer of timer " + std::to_string (timerId) + ", which is not registered");
        return false;
    }

    timers.erase (found);
    return true;
}

void ClapHost::rescanParameters (const clap_host_t* host, clap_param_rescan_flags flags)
{
    auto& self = of (host);
    self.noteCall ("clap_host_params.rescan");
    self.expectMainThread ("clap_host_params.rescan");
    std::lock_guard<std::mutex> lock (self.mutex);
    // Keeps the flags of each call in order, also when the call came from the wrong thread.
    self.made.parameterRescans.push_back (flags);
}

// Nothing is cleared; the call is merely checked for its time and thread.
void ClapHost::clearParameter (const clap_host_t* host, clap_id, clap_param_clear_flags)
{
    auto& self = of (host);
    self.noteCall ("clap_host_params.clear");
    self.expectMainThread ("clap_host_params.clear");
}

void ClapHost::requestFlush (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host_params.request_flush");

    // The plug-in is inside process() or flush() there already.
    if (self.isAudioThread())
        self.addMisuse ("clap_host_params.request_flush called from the audio thread");

    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.flushRequests;
}

void ClapHost::markDirty (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host_state.mark_dirty");
    self.expectMainThread ("clap_host_state.mark_dirty");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.dirtyMarks;
}

// CLAP allows the host's GUI calls from any thread, so neither this nor the ones below check for
// the main thread.
void ClapHost::resizeHintsChanged (const clap_host_t* host)
{
    auto& self = of (host);
    self.noteCall ("clap_host_gui.resize_hints_changed");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.resizeHintChanges;
}

// Records the size asked for without resizing anything. The option decides the answer, so a test
// can play a host that accepts or one that refuses.
bool ClapHost::requestResize (const clap_host_t* host, uint32_t width, uint32_t height)
{
    auto& self = of (host);
    self.noteCall ("clap_host_gui.request_resize");
    std::lock_guard<std::mutex> lock (self.mutex);
    self.made.resizeRequests.emplace_back (width, height);
    return self.options.takesResizeRequests;
}

// False tells the plug-in that the host will not show the GUI; requestHide() refuses likewise.
bool ClapHost::requestShow (const clap_host_t* host)
{
    of (host).noteCall ("clap_host_gui.request_show");
    return false;
}

bool ClapHost::requestHide (const clap_host_t* host)
{
    of (host).noteCall ("clap_host_gui.request_hide");
    return false;
}

// Counts the closure and ignores the flag that says whether the GUI was destroyed too.
void ClapHost::guiClosed (const clap_host_t* host, bool)
{
    auto& self = of (host);
    self.noteCall ("clap_host_gui.closed");
    std::lock_guard<std::mutex> lock (self.mutex);
    ++self.made.guiClosures;
}
