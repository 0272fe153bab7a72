#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

// On Linux the framework's messages need a thread that dispatches them, and a
// CLAP host offers none of its own until the editor asks for a timer: the
// framework's own message thread runs while any instance lives, as it does
// for the other Linux formats. Elsewhere the host's message loop serves.
class ClapMessageThread
{
public:
    // Starts the thread, held (see hold()) until release().
    ClapMessageThread();
    ~ClapMessageThread();
    ClapMessageThread (const ClapMessageThread&) = delete;
    ClapMessageThread& operator= (const ClapMessageThread&) = delete;

    // Keeps the message thread from running anything while the host's thread
    // builds or tears down what it serves: the processor's parameter state
    // runs a timer there, which would otherwise touch it half made or half
    // gone. Nothing to do when the caller is the message thread itself.
    void hold();
    void release() noexcept;

private:
    struct Running;
    std::unique_ptr<Running> running;

    // Released before the thread stops, which it could not while held.
    std::optional<juce::MessageManagerLock> held;
};
