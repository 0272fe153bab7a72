// The module's entry point: CLAP hosts find `clap_entry` by name and take
// the plug-in factory from it.

#include "ClapPluginInstance.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
// The framework registers its window classes under the module's handle,
// which on Windows is this module's, not the host's.
void useThisModuleForWindows()
{
#if JUCE_WINDOWS
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                        reinterpret_cast<LPCWSTR> (&useThisModuleForWindows), &module);
    juce::Process::setCurrentModuleInstanceHandle (module);
#endif
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
    [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
    {
        return index == 0 ? &ClapPluginInstance::descriptor : nullptr;
    },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* pluginId) -> const clap_plugin_t*
    {
        if (host == nullptr || pluginId == nullptr || ! clap_version_is_compatible (host->clap_version)
            || std::strcmp (pluginId, ClapPluginInstance::descriptor.id) != 0)
            return nullptr;

        return ClapPluginInstance::create (*host);
    },
};
} // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*)
    {
        useThisModuleForWindows();
        return true;
    },
    [] {},
    [] (const char* factoryId) -> const void*
    {
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    },
};
