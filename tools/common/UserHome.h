#pragma once

#include <filesystem>

// The user's home folder, for every place the tools and the application
// derive from it. Never a relative path: one would be resolved against the
// current folder, which anyone may control (a cron job's, a shared
// project's), and a program would load or write files there.
class UserHome
{
public:
    // $HOME when it is absolute, else the password database's entry for the
    // user running the program; empty when neither names an absolute folder.
    static std::filesystem::path find();

    // The same choice from the two values; either may be missing (null).
    static std::filesystem::path choose (const char* homeVariable, const char* passwordEntryHome);
};
