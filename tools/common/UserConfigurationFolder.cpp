#include "UserConfigurationFolder.h"

#include "UserHome.h"

#ifdef _WIN32
 #include <windows.h>

 #include <vector>
#else
 #include <cstdlib>
#endif

namespace
{
#ifdef _WIN32
const std::filesystem::path folderUnderHome = std::filesystem::path ("AppData") / "Roaming";

// Read from the process's own environment block, in UTF-16, so that a user
// name outside the system's code page survives and a value set after the
// module's C library was loaded is seen.
std::filesystem::path variableValue()
{
    const wchar_t* const name = L"APPDATA";
    const auto length = GetEnvironmentVariableW (name, nullptr, 0);

    if (length == 0)
        return {};

    std::vector<wchar_t> value (length);

    if (GetEnvironmentVariableW (name, value.data(), length) + 1 != length)
        return {};

    return std::filesystem::path (value.data());
}
#else
const std::filesystem::path folderUnderHome = ".config";

std::filesystem::path variableValue()
{
    const char* value = std::getenv ("XDG_CONFIG_HOME");
    return value != nullptr ? std::filesystem::path (value) : std::filesystem::path();
}
#endif
} // namespace

std::filesystem::path UserConfigurationFolder::choose (const std::filesystem::path& variable, const std::filesystem::path& home)
{
    if (variable.is_absolute())
        return variable;

    if (home.is_absolute())
        return home / folderUnderHome;

    return {};
}

std::filesystem::path UserConfigurationFolder::find()
{
    return choose (variableValue(), UserHome::find());
}
