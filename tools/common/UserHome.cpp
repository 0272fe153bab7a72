/*
 * Takes the user's home from the environment and falls back to the password database only when the
 * environment names no absolute folder. find gathers the values and choose holds the order of
 * preference, so the rule can be applied to given values without touching the system. The Windows
 * branch returns from its own loop and does not call choose.
 */
#include "UserHome.h"

#include <cstdlib>

#ifdef _WIN32
 #include <initializer_list>
#else
 #include <pwd.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace
{
bool namesAbsoluteFolder (const char* path)
{
    return path != nullptr && std::filesystem::path (path).is_absolute();
}

#ifndef _WIN32
// For systems where sysconf gives no size for a password database entry.
constexpr long defaultPasswordEntrySize = 16384;

// The returned text points into buffer, so the caller owns the buffer and keeps it alive until the
// path is built.
const char* passwordEntryHome (std::vector<char>& buffer, passwd& entry)
{
    const auto size = sysconf (_SC_GETPW_R_SIZE_MAX);
    buffer.resize ((size_t) (size > 0 ? size : defaultPasswordEntrySize));
    passwd* found = nullptr;

    // A user without an entry gives result 0 with found left null, so both are tested.
    if (getpwuid_r (geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return nullptr;

    return found->pw_dir;
}
#endif
} // namespace

std::filesystem::path UserHome::choose (const char* homeVariable, const char* passwordEntryHome)
{
    if (namesAbsoluteFolder (homeVariable))
        return homeVariable;

    if (namesAbsoluteFolder (passwordEntryHome))
        return passwordEntryHome;

    return {};
}

std::filesystem::path UserHome::find()
{
#ifdef _WIN32
    // Windows keeps the home in USERPROFILE; HOME is set by POSIX shells only.
    for (const char* name : { "HOME", "USERPROFILE" })
        if (const char* value = std::getenv (name); namesAbsoluteFolder (value))
            return value;

    return {};
#else
    const char* homeVariable = std::getenv ("HOME");
    if (namesAbsoluteFolder (homeVariable))
        return homeVariable;

    std::vector<char> buffer;
    passwd entry {};
    return choose (homeVariable, passwordEntryHome (buffer, entry));
#endif
}
