#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Lets a terminal's Ctrl+C or a session manager's SIGTERM end the application
// as its close button does, state saved. A signal handler may do next to
// nothing, so it only raises a flag, and a timer on the message thread acts
// on it.
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

private:
    static constexpr int pollIntervalMilliseconds = 100;

    void timerCallback() override;

    std::function<void()> quitRequested;
};
