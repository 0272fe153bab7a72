#pragma once

#include <filesystem>

// The folder where a user's programs keep their settings: on Linux
// $XDG_CONFIG_HOME, else ~/.config (XDG counts a relative XDG_CONFIG_HOME as
// unset); on Windows the roaming application data folder %APPDATA%, else the
// one under the user's profile. Found through UserHome, so never relative:
// empty when the user has no home folder.
class UserConfigurationFolder
{
public:
    static std::filesystem::path find();

    // The same choice from the variable's value (empty when unset) and the
    // home folder (empty when there is none).
    static std::filesystem::path choose (const std::filesystem::path& variable, const std::filesystem::path& home);
};
