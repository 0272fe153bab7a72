/*
 * Passes a quit signal from its handler to a callback through one flag that a timer polls, so the
 * callback runs as ordinary message-thread code.
 */
#include "QuitSignalWatcher.h"

#include <array>
#include <csignal>

namespace
{
// At file scope because a handler receives no object, and of the type the language lets a handler
// write.
volatile std::sig_atomic_t quitSignalReceived = 0;

// JUCE's own SIGINT handler quits without saving the plug-in's state; this
// one replaces it.
constexpr std::array<int, 2> quitSignals { SIGTERM, SIGINT };

extern "C" void raiseQuitFlag (int)
{
    quitSignalReceived = 1;
}

void handleQuitSignalsWith (void (*handler) (int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);

    for (const auto signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
}
} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequested)
    : quitRequested (std::move (onQuitRequested))
{
    // Cleared before the handlers go in, so a signal arriving right after is kept.
    quitSignalReceived = 0;
    handleQuitSignalsWith (raiseQuitFlag);
    startTimer (pollIntervalMilliseconds);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    handleQuitSignalsWith (SIG_DFL);
}

void QuitSignalWatcher::timerCallback()
{
    if (quitSignalReceived == 0)
        return;

    // Lowered before the callback, so one request is not reported again at the next tick.
    quitSignalReceived = 0;
    quitRequested();
}
