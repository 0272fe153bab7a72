// Preloaded into vortelline-render (LD_PRELOAD), this stands in for a few C
// library calls to play, at the worst moment, what the file system under an
// output folder or another program sharing it may do. Each behaviour is
// asked for by an environment variable:
//
//  VORTELLINE_SHIM_SWAP_AT=creation|sync, with VORTELLINE_SHIM_LINK_TARGET:
//      the first temporary output (*.partial) is replaced by a symbolic link
//      to the target right after it is created, or when it is synced to the
//      disk, as whoever may rename files in a shared folder can do;
//  VORTELLINE_SHIM_NO_HARD_LINKS=1: link() fails with EPERM, as on FAT and
//      exFAT;
//  VORTELLINE_SHIM_STOP_AT_RENAME=N: the Nth rename of a temporary output
//      raises SIGINT first, as a Ctrl+C at that moment would;
//  VORTELLINE_SHIM_REFUSE_RENAME=N: the Nth rename of a temporary output
//      fails with EPERM, as it does in a sticky folder over another user's
//      file;
//  VORTELLINE_SHIM_STOP_AT_REMOVAL=N: the Nth removal of a kept earlier
//      output (*.previous) raises SIGINT first.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char* const temporarySuffix = ".partial";
const char* const keptSuffix = ".previous";

template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

bool endsWith (const char* path, const char* suffix)
{
    const auto length = std::strlen (path), suffixLength = std::strlen (suffix);
    return length >= suffixLength && std::strcmp (path + length - suffixLength, suffix) == 0;
}

bool asked (const char* variable, const char* value)
{
    const char* setting = std::getenv (variable);
    return setting != nullptr && std::strcmp (setting, value) == 0;
}

// The number a variable holds, counting calls from 1; 0 when it is not set.
int numberAsked (const char* variable)
{
    const char* setting = std::getenv (variable);
    return setting != nullptr ? std::atoi (setting) : 0;
}

std::atomic<bool> swapped { false };

void swapForALink (const char* path, const char* moment)
{
    const char* target = std::getenv ("VORTELLINE_SHIM_LINK_TARGET");

    if (! asked ("VORTELLINE_SHIM_SWAP_AT", moment) || target == nullptr || ! endsWith (path, temporarySuffix) || swapped.exchange (true))
        return;

    const auto link = std::string (path) + ".swap";
    using Rename = int (*) (const char*, const char*);
    if (symlink (target, link.c_str()) != 0 || real<Rename> ("rename") (link.c_str(), path) != 0)
        std::abort();
}

std::string pathOf (int descriptor)
{
    char path[4096] {};
    const auto length = readlink (("/proc/self/fd/" + std::to_string (descriptor)).c_str(), path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

template <typename Open>
int openAndMaybeSwap (const char* name, const char* path, int flags, va_list arguments)
{
    const auto mode = (flags & O_CREAT) != 0 ? (mode_t) va_arg (arguments, int) : (mode_t) 0;
    const auto descriptor = real<Open> (name) (path, flags, mode);

    if (descriptor >= 0 && (flags & O_CREAT) != 0)
        swapForALink (path, "creation");

    return descriptor;
}

std::atomic<int> renames { 0 }, removals { 0 };

void stopAtTheAskedRemoval (const char* path)
{
    if (endsWith (path, keptSuffix) && ++removals == numberAsked ("VORTELLINE_SHIM_STOP_AT_REMOVAL"))
        std::raise (SIGINT);
}
} // namespace

extern "C"
{
int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const auto descriptor = openAndMaybeSwap<int (*) (const char*, int, mode_t)> ("open", path, flags, arguments);
    va_end (arguments);
    return descriptor;
}

int open64 (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const auto descriptor = openAndMaybeSwap<int (*) (const char*, int, mode_t)> ("open64", path, flags, arguments);
    va_end (arguments);
    return descriptor;
}

int fsync (int descriptor)
{
    const auto result = real<int (*) (int)> ("fsync") (descriptor);
    swapForALink (pathOf (descriptor).c_str(), "sync");
    return result;
}

int link (const char* existing, const char* created)
{
    if (asked ("VORTELLINE_SHIM_NO_HARD_LINKS", "1"))
    {
        errno = EPERM;
        return -1;
    }

    return real<int (*) (const char*, const char*)> ("link") (existing, created);
}

int rename (const char* from, const char* to)
{
    if (endsWith (from, temporarySuffix))
    {
        const auto call = ++renames;

        if (call == numberAsked ("VORTELLINE_SHIM_STOP_AT_RENAME"))
            std::raise (SIGINT);

        if (call == numberAsked ("VORTELLINE_SHIM_REFUSE_RENAME"))
        {
            errno = EPERM;
            return -1;
        }
    }

    return real<int (*) (const char*, const char*)> ("rename") (from, to);
}

int unlink (const char* path)
{
    stopAtTheAskedRemoval (path);
    return real<int (*) (const char*)> ("unlink") (path);
}

int remove (const char* path)
{
    stopAtTheAskedRemoval (path);
    return real<int (*) (const char*)> ("remove") (path);
}
}
