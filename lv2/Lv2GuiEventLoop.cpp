// Pumps JUCE's shared event loop from idle(), but only when the constructor was told the host
// calls it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2GuiEventLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

struct Lv2GuiEventLoop::HostDriven
{
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> loop;
};

Lv2GuiEventLoop::Lv2GuiEventLoop (bool hostCallsIdle)
    : hostDriven (hostCallsIdle ? std::make_unique<HostDriven>() : nullptr)
{
}

// Defined here because unique_ptr needs HostDriven complete to delete it.
Lv2GuiEventLoop::~Lv2GuiEventLoop() = default;

void Lv2GuiEventLoop::idle()
{
    if (hostDriven != nullptr)
        hostDriven->loop->processPendingEvents();
}
