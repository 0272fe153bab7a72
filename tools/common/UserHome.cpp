#include "UserHome.h"

#ifdef _WIN32
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <shlobj.h>
 #include <knownfolders.h>
 #include <string>
#else
 #include <cstdlib>
 #include <pwd.h>
 #include <unistd.h>
 #include <vector>
#endif

namespace
{
#ifdef _WIN32
bool namesAbsoluteFolder (const wchar_t* path)
{
    return path != nullptr && std::filesystem::path (path).is_absolute();
}

// The variable as the system keeps it, in UTF-16; empty when it is not set.
std::wstring environmentVariable (const wchar_t* name)
{
    std::wstring value (GetEnvironmentVariableW (name, nullptr, 0), L'\0');

    if (value.empty())
        return {};

    // The length without the terminating zero, once the value fits.
    const auto length = GetEnvironmentVariableW (name, value.data(), (DWORD) value.size());
    value.resize (length < value.size() ? length : 0);
    return value;
}

std::filesystem::path profileFolderOfTheShell()
{
    PWSTR folder = nullptr;
    std::filesystem::path found;

    if (SUCCEEDED (SHGetKnownFolderPath (FOLDERID_Profile, 0, nullptr, &folder)) && namesAbsoluteFolder (folder))
        found = folder;

    CoTaskMemFree (folder);
    return found;
}
#else
bool namesAbsoluteFolder (const char* path)
{
    return path != nullptr && std::filesystem::path (path).is_absolute();
}

// For systems where sysconf gives no size for a password database entry.
constexpr long defaultPasswordEntrySize = 16384;

const char* passwordEntryHome (std::vector<char>& buffer, passwd& entry)
{
    const auto size = sysconf (_SC_GETPW_R_SIZE_MAX);
    buffer.resize ((size_t) (size > 0 ? size : defaultPasswordEntrySize));
    passwd* found = nullptr;

    if (getpwuid_r (geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return nullptr;

    return found->pw_dir;
}
#endif
} // namespace

#ifdef _WIN32
std::filesystem::path UserHome::find()
{
    // HOME is what POSIX shells (MSYS, Cygwin) set for their own programs,
    // not a Windows program's home.
    const auto profile = environmentVariable (L"USERPROFILE");

    if (namesAbsoluteFolder (profile.c_str()))
        return profile;

    return profileFolderOfTheShell();
}
#else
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

    std::vector<char> buffer;
    passwd entry {};
    return choose (homeVariable, passwordEntryHome (buffer, entry));
}
#endif
