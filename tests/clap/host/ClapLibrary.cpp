/*
 * Loads a plug-in library through one set of small helpers, written once for Windows and once for
 * dlopen systems. load() goes from opening the file to its entry symbol, version check, init and
 * factory, and each failure undoes just the steps already taken. An object therefore exists only
 * for an initialised library with a factory, which is why the destructor checks nothing.
 */
#include "ClapLibrary.h"

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
#if defined(_WIN32)
std::wstring toWide (const std::string& text)
{
    // Given -1, the length counts the closing zero: "ab" gives 3, and the last character is
    // dropped below to leave 2. A failed conversion gives 0, and the one-character string then
    // shrinks to an empty one.
    const auto length = MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide ((size_t) (length > 0 ? length : 1), L'\0');
    MultiByteToWideChar (CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize (wide.size() - 1);
    return wide;
}

void* openLibrary (const std::string& path) { return (void*) LoadLibraryW (toWide (path).c_str()); }
void* findSymbol (void* library, const char* name) { return (void*) GetProcAddress ((HMODULE) library, name); }
void closeLibrary (void* library) { FreeLibrary ((HMODULE) library); }
std::string lastLoadError() { return "LoadLibrary failed with error " + std::to_string (GetLastError()); }
#else
// RTLD_NOW makes a missing symbol fail here rather than at some later call, and RTLD_LOCAL keeps
// the library's symbols from resolving those of libraries loaded afterwards.
void* openLibrary (const std::string& path) { return dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol (void* library, const char* name) { return dlsym (library, name); }
void closeLibrary (void* library) { dlclose (library); }
std::string lastLoadError()
{
    // dlerror() also clears the message, so a second call without a new failure gives null.
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}
#endif
} // namespace

ClapLibrary::ClapLibrary (void* libraryHandle, const clap_plugin_entry_t* entry, const clap_plugin_factory_t* factory)
    : handle (libraryHandle), pluginEntry (entry), pluginFactory (factory)
{
}

ClapLibrary::~ClapLibrary()
{
    // The entry's code lies in the library, so deinit has to run before the library is closed.
    pluginEntry->deinit();
    closeLibrary (handle);
}

std::unique_ptr<ClapLibrary> ClapLibrary::load (const std::string& path, std::string& error)
{
    auto* library = openLibrary (path);

    if (library == nullptr)
    {
        error = "cannot load " + path + ": " + lastLoadError();
        return nullptr;
    }

    const auto* entry = static_cast<const clap_plugin_entry_t*> (findSymbol (library, "clap_entry"));

    if (entry == nullptr)
    {
        error = path + " exports no clap_entry";
        closeLibrary (library);
        return nullptr;
    }

    // Checked before any function of the entry is called, since an incompatible version may lay
    // the struct out differently.
    if (! clap_version_is_compatible (entry->clap_version))
    {
        error = path + " is built for CLAP " + std::to_string (entry->clap_version.major) + "."
              + std::to_string (entry->clap_version.minor) + ", which this host cannot load";
        closeLibrary (library);
        return nullptr;
    }

    // A library whose init failed must not be called again, deinit included.
    if (! entry->init (path.c_str()))
    {
        error = path + ": clap_entry.init failed";
        closeLibrary (library);
        return nullptr;
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
    {
        error = path + " offers no plug-in factory";
        // By now init has succeeded, so this failure owes a deinit that the earlier ones do not.
        entry->deinit();
        closeLibrary (library);
        return nullptr;
    }

    return std::unique_ptr<ClapLibrary> (new ClapLibrary (library, entry, factory));
}
