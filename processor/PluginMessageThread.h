#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

// On Linux the framework's messages need a thread that dispatches them, and
// CLAP and LV2 hosts offer none of their own until the editor asks for a
// timer or idle calls: the framework's own message thread runs while any
// instance of the plug-in lives. Elsewhere the host's message loop serves.
class PluginMessageThread
{
public:
    // Starts the thread, held (see hold()) until release().
    PluginMessageThread();
    ~PluginMessageThread();
    PluginMessageThread (const PluginMessageThread&) = delete;
    PluginMessageThread& operator= (const PluginMessageThread&) = delete;

    // Keeps the message thread from running anything while the host's thread
    // builds or tears down what it serves: the processor's parameter state
    // runs a timer there, which would otherwise touch it half made or half
    // gone. Nothing to do when the caller is the message thread itself.
    void hold();
    void release() noexcept;

    // Runs the function on the framework's message thread: at once when the
    // caller is it (a host that drives the editor's events), else holding
    // that thread still while it runs (a host calling from a thread of its
    // own while the framework's thread dispatches).
    template <typename Function>
    static void runHeld (Function&& function)
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            function();
            return;
        }

        const juce::MessageManagerLock lock;
        function();
    }

private:
    struct Running;
    std::unique_ptr<Running> running;

    // Released before the thread stops, which it could not while held.
    std::optional<juce::MessageManagerLock> held;
};
