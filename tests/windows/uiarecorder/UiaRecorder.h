#pragma once

#include <windows.h>

#include <uiautomation.h>

// A stand-in for the system's UI Automation core for the editor tests: a
// UIAutomationCore.dll of the tests' own, loaded into the test process
// before the plug-in asks for the system's. It hands every call on to the
// system's core and keeps what the plug-in gives it: the root provider it
// returns for each window, and the events it raises. It tells the plug-in a
// screen reader is listening, as Windows does while one runs. Calls come on
// the plug-in's message thread, the test's.

struct RecordedUiaEvent
{
    EVENTID event;          // UIA_AutomationPropertyChangedEventId for a property change
    PROPERTYID property;    // the property that changed, or 0
    IRawElementProviderSimple* provider; // referenced for the caller
};

extern "C"
{
// The root provider the window last answered WM_GETOBJECT with, referenced
// for the caller, or nullptr.
IRawElementProviderSimple* WINAPI UiaRecorderRootProvider (HWND window);

int WINAPI UiaRecorderEventCount();
BOOL WINAPI UiaRecorderEventAt (int index, RecordedUiaEvent* event);
void WINAPI UiaRecorderClearEvents();
}
