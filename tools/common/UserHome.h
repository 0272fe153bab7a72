#pragma once

#include <filesystem>

// The user's home folder, for every place the tools and the application
// derive from it. Never a relative path: one would be resolved against the
// current folder, which anyone may control (a cron job's, a shared
// project's), and a program would load or write files there.
class UserHome
{
public:
    // On Linux, $HOME when it is absolute, else the password database's entry
    // for the user running the program. On Windows, the user's profile
    // folder: USERPROFILE when it is absolute, else the folder the shell
    // knows as the profile; read in UTF-16, so that a name outside the ANSI
    // code page comes back whole. Empty when neither names an absolute
    // folder.
    static std::filesystem::path find();

   #ifndef _WIN32
    // The same choice from the two values; either may be missing (null).
    static std::filesystem::path choose (const char* homeVariable, const char* passwordEntryHome);
   #endif
};
