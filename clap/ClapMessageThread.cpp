// Keeps JUCE's shared message thread running on Linux and BSD, and can hold it still through an
// optional lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ClapMessageThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

struct ClapMessageThread::Running
{
    juce::SharedResourcePointer<juce::detail::MessageThread> thread;
};

ClapMessageThread::ClapMessageThread() : running (std::make_unique<Running>())
{
    hold();
}
#else
struct ClapMessageThread::Running
{
};

ClapMessageThread::ClapMessageThread()
{
    hold();
}
#endif

ClapMessageThread::~ClapMessageThread() = default;

void ClapMessageThread::hold()
{
    // Repeated holds do not nest: a second one changes nothing, and a single release() ends them.
    if (! held.has_value() && ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        held.emplace();
}

void ClapMessageThread::release() noexcept
{
    held.reset();
}
