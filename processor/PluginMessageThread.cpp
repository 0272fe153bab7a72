// Runs a shared message thread on Linux and BSD only; on every platform construction ends in
// hold().
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "PluginMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

struct PluginMessageThread::Running
{
    juce::SharedResourcePointer<juce::detail::MessageThread> thread;
};

PluginMessageThread::PluginMessageThread() : running (std::make_unique<Running>())
{
    hold();
}
#else
struct PluginMessageThread::Running
{
};

PluginMessageThread::PluginMessageThread()
{
    hold();
}
#endif

// Defaulted here because unique_ptr can delete Running only where the type is complete.
PluginMessageThread::~PluginMessageThread() = default;

void PluginMessageThread::hold()
{
    // Repeated calls keep one lock, so a single release() undoes them all.
    if (! held.has_value() && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        held.emplace();
}

void PluginMessageThread::release() noexcept
{
    held.reset();
}
