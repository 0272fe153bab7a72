#pragma once

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <memory>
#include <string>

// A .clap file loaded as a host loads it: the shared library opened, its
// clap_entry initialised with the file's path, and its plug-in factory.
// The entry is left (deinit) and the library closed with the object, so it
// must outlive every plug-in created from it.
class ClapLibrary
{
public:
    ~ClapLibrary();

    ClapLibrary (const ClapLibrary&) = delete;
    ClapLibrary& operator= (const ClapLibrary&) = delete;

    // Returns nullptr and sets error when any step fails.
    static std::unique_ptr<ClapLibrary> load (const std::string& path, std::string& error);

    const clap_plugin_entry_t& entry() const noexcept { return *pluginEntry; }
    const clap_plugin_factory_t& factory() const noexcept { return *pluginFactory; }

private:
    ClapLibrary (void* libraryHandle, const clap_plugin_entry_t* entry, const clap_plugin_factory_t* factory);

    void* handle;
    const clap_plugin_entry_t* pluginEntry;
    const clap_plugin_factory_t* pluginFactory;
};
