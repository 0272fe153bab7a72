/*
 * Loads a plug-in bundle's shared library and keeps it loaded for the life of the object. Small
 * wrappers with the same names on each platform hide the system calls, so the loading code is
 * written once. Load opens the library, finds the factory function and runs the module entry; the
 * destructor runs the exit function and then unloads. Whatever came from the factory must be
 * released before that.
 */
#include "Vst3Module.h"

#include "Vst3BinaryFolder.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
#if defined(_WIN32)
constexpr const char* binaryExtension = ".vst3";

void* openLibrary (const std::string& path) { return (void*) LoadLibraryA (path.c_str()); }
void* findSymbol (void* library, const char* name) { return (void*) GetProcAddress ((HMODULE) library, name); }
void closeLibrary (void* library) { FreeLibrary ((HMODULE) library); }
std::string lastLoadError() { return "LoadLibrary failed with error " + std::to_string (GetLastError()); }
#else
constexpr const char* binaryExtension = ".so";

// RTLD_NOW makes an unresolved function fail here, not in the middle of a run; RTLD_LOCAL keeps
// the plug-in's symbols out of later libraries' lookups.
void* openLibrary (const std::string& path) { return dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* findSymbol (void* library, const char* name) { return dlsym (library, name); }
void closeLibrary (void* library) { dlclose (library); }
// dlerror clears its message when read and then returns null, so it is called once and the result
// kept.
std::string lastLoadError() { const char* message = dlerror(); return message != nullptr ? message : "unknown error"; }
#endif

// Trailing separators go first, or the name after the last one would be empty. Only the last
// extension is cut: "/plugs/My.Synth.vst3/" gives "My.Synth".
std::string bundleStem (std::string path)
{
    while (! path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();

    const auto slash = path.find_last_of ("/\\");
    auto name = slash == std::string::npos ? path : path.substr (slash + 1);
    const auto dot = name.rfind ('.');
    return dot == std::string::npos ? name : name.substr (0, dot);
}

using ModuleExitFunction = bool (PLUGIN_API*) ();

#if defined(_WIN32)
constexpr const char* entryName = "InitDll";
constexpr const char* exitName = "ExitDll";

// A module without this entry function counts as entered; only one that returns false fails.
bool enterModule (void* library)
{
    auto entry = (bool (PLUGIN_API*) ()) findSymbol (library, entryName);
    return entry == nullptr || entry();
}
#else
constexpr const char* entryName = "ModuleEntry";
constexpr const char* exitName = "ModuleExit";

bool enterModule (void* library)
{
    auto entry = (bool (PLUGIN_API*) (void*)) findSymbol (library, entryName);
    return entry == nullptr || entry (library);
}
#endif
} // namespace

std::string Vst3Module::binaryPathInBundle (const std::string& bundlePath)
{
    return bundlePath + "/Contents/" + vst3BinaryFolder + "/" + bundleStem (bundlePath) + binaryExtension;
}

Vst3Module::Vst3Module (void* libraryHandle, GetFactoryFunction factoryFunction)
    : hostApplication (std::make_unique<Steinberg::Vst::HostApplication>()),
      handle (libraryHandle),
      getFactory (factoryFunction)
{
}

// The exit function lives in the library, so it runs before the unloading. The host context is a
// member and goes after this body, so it outlasts the plug-in's code.
Vst3Module::~Vst3Module()
{
    if (auto exitModule = (ModuleExitFunction) findSymbol (handle, exitName))
        exitModule();

    closeLibrary (handle);
}

std::unique_ptr<Vst3Module> Vst3Module::load (const std::string& bundlePath, std::string& error)
{
    const auto binary = binaryPathInBundle (bundlePath);
    auto* library = openLibrary (binary);

    if (library == nullptr)
    {
        error = "cannot load " + binary + ": " + lastLoadError();
        return nullptr;
    }

    auto factoryFunction = (GetFactoryFunction) findSymbol (library, "GetPluginFactory");

    // Until the object exists, each failure has to close the library itself. The exit function is
    // not called on these paths, as the entry has not succeeded.
    if (factoryFunction == nullptr)
    {
        error = binary + " exports no GetPluginFactory";
        closeLibrary (library);
        return nullptr;
    }

    if (! enterModule (library))
    {
        error = binary + ": module entry failed";
        closeLibrary (library);
        return nullptr;
    }

    return std::unique_ptr<Vst3Module> (new Vst3Module (library, factoryFunction));
}

Steinberg::IPluginFactory* Vst3Module::createFactory() const
{
    return getFactory();
}

Steinberg::FUnknown* Vst3Module::hostContext() const noexcept
{
    return hostApplication.get();
}
