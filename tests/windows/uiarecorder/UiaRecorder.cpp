/*
 * Exports UI Automation entry points that note what a provider passes in, then forward to the
 * system library when it has the function. Root providers are kept by window and events in call
 * order, both in shared containers without locking, so calls must stay on one thread. The
 * UiaRecorder functions read those containers back for the tests. Providers are held by reference,
 * and those handed out carry an extra one that the caller must release.
 */
#include "UiaRecorder.h"

#include <wrl/client.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// The reference keeps the provider alive until the events are cleared, so a test can still ask for
// its name after the event was raised.
struct Recorded
{
    EVENTID event;
    PROPERTYID property;
    Microsoft::WRL::ComPtr<IRawElementProviderSimple> provider;
};

std::map<HWND, Microsoft::WRL::ComPtr<IRawElementProviderSimple>> rootProviders;
std::vector<Recorded> events;

HMODULE systemCore()
{
    static const auto module = [] {
        wchar_t folder[MAX_PATH] {};
        GetSystemDirectoryW (folder, MAX_PATH);
        // The full path matters because this module goes by the same file name; a bare name could
        // find this one again and make the forwarding call itself.
        return LoadLibraryW ((std::wstring (folder) + L"\\UIAutomationCore.dll").c_str());
    }();
    return module;
}

// Gives nullptr when the library or the export is missing, and each caller then falls back to a
// fixed result.
template <typename Function>
Function systemFunction (const char* name)
{
    return systemCore() != nullptr ? reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (systemCore(), name)))
                                   : nullptr;
}
} // namespace

extern "C"
{
LRESULT WINAPI UiaReturnRawElementProvider (HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* provider)
{
    // WM_GETOBJECT also arrives for other object ids, and those are forwarded without being
    // recorded. A later answer for the same window replaces the earlier provider.
    if (window != nullptr && lParam == UiaRootObjectId)
        rootProviders[window] = provider;

    const auto system = systemFunction<decltype (&UiaReturnRawElementProvider)> ("UiaReturnRawElementProvider");
    return system != nullptr ? system (window, wParam, lParam, provider) : 0;
}

HRESULT WINAPI UiaHostProviderFromHwnd (HWND window, IRawElementProviderSimple** provider)
{
    const auto system = systemFunction<decltype (&UiaHostProviderFromHwnd)> ("UiaHostProviderFromHwnd");
    return system != nullptr ? system (window, provider) : E_NOTIMPL;
}

HRESULT WINAPI UiaRaiseAutomationPropertyChangedEvent (IRawElementProviderSimple* provider, PROPERTYID property,
                                                       VARIANT oldValue, VARIANT newValue)
{
    events.push_back ({ UIA_AutomationPropertyChangedEventId, property, provider });
    const auto system = systemFunction<decltype (&UiaRaiseAutomationPropertyChangedEvent)> ("UiaRaiseAutomationPropertyChangedEvent");
    return system != nullptr ? system (provider, property, oldValue, newValue) : S_OK;
}

HRESULT WINAPI UiaRaiseAutomationEvent (IRawElementProviderSimple* provider, EVENTID event)
{
    // Property 0 marks a plain event, which sets it apart from property changes when tests filter
    // on both fields.
    events.push_back ({ event, 0, provider });
    const auto system = systemFunction<decltype (&UiaRaiseAutomationEvent)> ("UiaRaiseAutomationEvent");
    return system != nullptr ? system (provider, event) : S_OK;
}

BOOL WINAPI UiaClientsAreListening()
{
    return TRUE;
}

HRESULT WINAPI UiaDisconnectProvider (IRawElementProviderSimple* provider)
{
    // One provider may be stored for several windows, so the whole map is searched. erase returns
    // the next valid iterator, which keeps the loop sound while entries go. Recorded events keep
    // their own references.
    for (auto it = rootProviders.begin(); it != rootProviders.end();)
        it = it->second.Get() == provider ? rootProviders.erase (it) : std::next (it);

    const auto system = systemFunction<decltype (&UiaDisconnectProvider)> ("UiaDisconnectProvider");
    return system != nullptr ? system (provider) : S_OK;
}

// Windows has it; Wine 8's core does not.
HRESULT WINAPI UiaDisconnectAllProviders()
{
    rootProviders.clear();
    using Function = HRESULT (WINAPI*)();
    const auto system = systemFunction<Function> ("UiaDisconnectAllProviders");
    return system != nullptr ? system() : S_OK;
}

IRawElementProviderSimple* WINAPI UiaRecorderRootProvider (HWND window)
{
    const auto found = rootProviders.find (window);

    if (found == rootProviders.end())
        return nullptr;

    // This reference belongs to the caller and outlasts a later disconnect that drops the map's
    // own.
    found->second->AddRef();
    return found->second.Get();
}

int WINAPI UiaRecorderEventCount()
{
    return (int) events.size();
}

BOOL WINAPI UiaRecorderEventAt (int index, RecordedUiaEvent* event)
{
    if (index < 0 || index >= (int) events.size() || event == nullptr)
        return FALSE;

    const auto& recorded = events[(size_t) index];
    // Reading does not remove the event, so each successful call adds a reference that the caller
    // has to release.
    recorded.provider->AddRef();
    *event = { recorded.event, recorded.property, recorded.provider.Get() };
    return TRUE;
}

void WINAPI UiaRecorderClearEvents()
{
    // Drops the references held by the events and starts indices again from 0; root providers
    // stay.
    events.clear();
}
}
