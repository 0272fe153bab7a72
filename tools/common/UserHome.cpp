#include "UserHome.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace
{
// For systems where sysconf gives no size for a password database entry.
constexpr long defaultPasswordEntrySize = 16384;

bool namesAbsoluteFolder (const char* path)
{
    return path != nullptr && path[0] == '/';
}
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
    const char* homeVariable = std::getenv ("HOME");
    if (namesAbsoluteFolder (homeVariable))
        return homeVariable;

    const auto size = sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (size > 0 ? size : defaultPasswordEntrySize));
    passwd entry {};
    passwd* found = nullptr;
    const auto failed = getpwuid_r (geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0;

    return choose (homeVariable, failed || found == nullptr ? nullptr : found->pw_dir);
}
