/*
 * Works out where the plug-in bundle and its preset files are, for tools that may run from the
 * build tree or from an installation. Candidates are listed in order of preference: the build's
 * own files if the running tool lies in the build's tool folder, then the user's home, then the
 * system prefixes. The first that exists is chosen, and if none does, a fallback path is returned,
 * so callers must still expect a path to nothing.
 */
#include "InstallLocations.h"
#include "UserHome.h"

#include "presets/FactoryPresets.h"

#include <system_error>

namespace
{
constexpr const char* bundleName = "Vortelline.vst3";
const std::filesystem::path presetSubfolder = std::filesystem::path (FactoryPresets::vendorFolder) / FactoryPresets::pluginFolder;

// The first that exists, or else the fallback: the user's own place, so that
// an error names where a user would install to.
std::filesystem::path firstExistingOr (const std::vector<std::filesystem::path>& candidates,
                                       const std::filesystem::path& fallback)
{
    for (const auto& candidate : candidates)
    {
        // With an error code, exists does not throw: a candidate that cannot be examined is passed
        // over like a missing one.
        std::error_code error;
        if (std::filesystem::exists (candidate, error))
            return candidate;
    }

    return fallback;
}

bool sameFolder (const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // Compares the folders on disk, so different spellings or symbolic links still match; a folder
    // that does not exist gives false.
    return ! a.empty() && ! b.empty() && std::filesystem::equivalent (a, b, error);
}
} // namespace

InstallLocations::InstallLocations (Built builtFiles, Roots searchRoots, std::filesystem::path runningFolder)
    : built (std::move (builtFiles)), roots (std::move (searchRoots)), runningToolFolder (std::move (runningFolder))
{
}

InstallLocations InstallLocations::forThisProgram()
{
    std::error_code error;
    const auto executable = std::filesystem::read_symlink ("/proc/self/exe", error);

    return { { VORTELLINE_BUILT_TOOL_FOLDER, VORTELLINE_BUILT_BUNDLE, VORTELLINE_BUILT_PRESET_FOLDER },
             { UserHome::find(), { "/usr", "/usr/local" } },
             error ? std::filesystem::path() : executable.parent_path() };
}

bool InstallLocations::runsFromBuild() const
{
    return sameFolder (runningToolFolder, built.toolFolder);
}

bool InstallLocations::hasHome() const
{
    return roots.home.is_absolute();
}

std::filesystem::path InstallLocations::userBundle() const
{
    // Without a home this is a path relative to the current folder, so candidates checks hasHome
    // before listing it.
    return roots.home / ".vst3" / bundleName;
}

std::filesystem::path InstallLocations::userPresetFolder() const
{
    return roots.home / ".vst3" / "presets" / presetSubfolder;
}

std::filesystem::path InstallLocations::fallback (const std::vector<std::filesystem::path>& candidates,
                                                  const std::filesystem::path& userPath) const
{
    // Without a home, the last candidate stands in, such as /usr/local/lib/vst3/Vortelline.vst3
    // with the default prefixes.
    return hasHome() || candidates.empty() ? userPath : candidates.back();
}

std::vector<std::filesystem::path> InstallLocations::candidates (const std::filesystem::path& builtPath,
                                                                 const std::filesystem::path& userPath,
                                                                 const std::filesystem::path& underSystemPrefix) const
{
    std::vector<std::filesystem::path> paths;
    if (runsFromBuild())
        paths.push_back (builtPath);

    if (hasHome())
        paths.push_back (userPath);

    // The part under the prefix must be relative, as joining an absolute path would discard the
    // prefix.
    for (const auto& prefix : roots.systemPrefixes)
        paths.push_back (prefix / underSystemPrefix);

    return paths;
}

std::vector<std::filesystem::path> InstallLocations::bundleCandidates() const
{
    return candidates (built.bundle, userBundle(), std::filesystem::path ("lib") / "vst3" / bundleName);
}

std::vector<std::filesystem::path> InstallLocations::presetFolderCandidates() const
{
    return candidates (built.presetFolder, userPresetFolder(), std::filesystem::path ("share") / "vst3" / "presets" / presetSubfolder);
}

std::filesystem::path InstallLocations::bundle() const
{
    const auto candidates = bundleCandidates();
    return firstExistingOr (candidates, fallback (candidates, userBundle()));
}

std::filesystem::path InstallLocations::presetFile (const std::string& fileName) const
{
    std::vector<std::filesystem::path> files;
    // Looks for the file itself in each folder, so a preset missing from the user's folder can
    // still be found under a system prefix.
    for (const auto& folder : presetFolderCandidates())
        files.push_back (folder / fileName);
    return firstExistingOr (files, fallback (files, userPresetFolder() / fileName));
}
