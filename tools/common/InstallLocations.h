#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where the tools find the plug-in bundle and its factory presets. A tool run
// from its build folder takes that build's files first, so that an older
// installed copy cannot stand in for what was just built. An installed tool
// (from a package or the tarball) looks only where VST3 hosts look on Linux:
// the user's folder first, then the system's. A user without a home folder
// (UserHome finds none) has no user's folder: nothing is ever looked for
// relative to the current folder.
class InstallLocations
{
public:
    struct Built
    {
        std::filesystem::path toolFolder;
        std::filesystem::path bundle;
        std::filesystem::path presetFolder;
    };

    struct Roots
    {
        std::filesystem::path home;
        std::vector<std::filesystem::path> systemPrefixes;
    };

    InstallLocations (Built built, Roots roots, std::filesystem::path runningToolFolder);

    // This build's files, and this machine's: the user's home, /usr and
    // /usr/local, and the running program's folder.
    static InstallLocations forThisProgram();

    std::vector<std::filesystem::path> bundleCandidates() const;
    std::vector<std::filesystem::path> presetFolderCandidates() const;

    // The first candidate that exists; the user's location when none does
    // (the last system one without a home), so that an error names the
    // place a user would install to.
    std::filesystem::path bundle() const;
    std::filesystem::path presetFile (const std::string& fileName) const;

private:
    bool runsFromBuild() const;
    bool hasHome() const;
    std::filesystem::path userBundle() const;
    std::filesystem::path userPresetFolder() const;
    std::filesystem::path fallback (const std::vector<std::filesystem::path>& candidates,
                                    const std::filesystem::path& userPath) const;

    // This build's path when the tool runs from it, the user's, then the
    // same place under each system prefix.
    std::vector<std::filesystem::path> candidates (const std::filesystem::path& builtPath,
                                                   const std::filesystem::path& userPath,
                                                   const std::filesystem::path& underSystemPrefix) const;

    Built built;
    Roots roots;
    std::filesystem::path runningToolFolder;
};
