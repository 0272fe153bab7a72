/*
 * Checks where the tools look for the plug-in bundle and its presets, and which place wins when
 * several have one. Each test gets its own temporary tree, describes it to InstallLocations with
 * the folder the tool supposedly runs from, and compares the answers with paths spelled out here.
 * Some tests look only at the candidate lists, which need no files; others first place files to
 * see which candidate is taken.
 */
#include "InstallLocations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace
{
// A made-up machine in a temporary folder: a build with its tools, a home and
// two system prefixes, each with or without a bundle and a preset.
class InstallLocationsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps tests running at the same time out of each other's trees.
        root = fs::temp_directory_path() / ("vortelline-locations-" + std::to_string (std::random_device() ()));
        // Only the two tool folders exist at first; the home and system prefixes appear when a
        // test places something in them.
        fs::create_directories (root / "build" / "bin");
        fs::create_directories (root / "elsewhere" / "bin");
    }

    void TearDown() override { fs::remove_all (root); }

    InstallLocations locationsRunFrom (const std::string& folder) const
    {
        return locationsRunFrom (folder, root / "home");
    }

    // The order of the prefixes matters: the tests expect usr to be preferred over usr-local.
    InstallLocations locationsRunFrom (const std::string& folder, const fs::path& home) const
    {
        return { { root / "build" / "bin", root / "build" / "Vortelline.vst3", root / "build" / "presets" },
                 { home, { root / "usr", root / "usr-local" } },
                 root / folder / "bin" };
    }

    // Writes a one-byte file even where a real bundle would be a folder, so these tests rely on
    // existence alone. The temporary stream closes at the end of its statement, so the file is
    // complete on return.
    void place (const fs::path& path) const
    {
        fs::create_directories (path.parent_path());
        std::ofstream (path) << "x";
    }

    fs::path homeBundle() const { return root / "home" / ".vst3" / "Vortelline.vst3"; }
    fs::path systemBundle (const std::string& prefix) const { return root / prefix / "lib" / "vst3" / "Vortelline.vst3"; }
    fs::path homePreset() const { return root / "home" / ".vst3" / "presets" / "Qev" / "Vortelline" / "A.vstpreset"; }

    fs::path root;
};

// Nothing is placed here: the candidates are listed whether or not they exist.
TEST_F (InstallLocationsTest, BuildComesFirstOnlyForToolsRunFromIt)
{
    const std::vector<fs::path> installed { homeBundle(), systemBundle ("usr"), systemBundle ("usr-local") };

    auto fromBuild = installed;
    // The rest of the list must stay the same and in the same order, with the build put in front.
    fromBuild.insert (fromBuild.begin(), root / "build" / "Vortelline.vst3");
    EXPECT_EQ (locationsRunFrom ("build").bundleCandidates(), fromBuild);
    EXPECT_EQ (locationsRunFrom ("elsewhere").bundleCandidates(), installed);

    EXPECT_EQ (locationsRunFrom ("build").presetFolderCandidates().front(), root / "build" / "presets");
    EXPECT_EQ (locationsRunFrom ("elsewhere").presetFolderCandidates(),
               (std::vector<fs::path> { homePreset().parent_path(),
                                        root / "usr" / "share" / "vst3" / "presets" / "Qev" / "Vortelline",
                                        root / "usr-local" / "share" / "vst3" / "presets" / "Qev" / "Vortelline" }));
}

TEST_F (InstallLocationsTest, TakesTheFirstBundleThatExists)
{
    struct Case
    {
        std::vector<std::string> installedUnder;
        std::string expectedUnder;
    };

    // With nothing installed the home path is still the answer, so a caller gets a place to name.
    // The other rows make a later candidate win only when the earlier ones are absent.
    const std::vector<Case> cases {
        { {}, "home" },
        { { "usr-local" }, "usr-local" },
        { { "usr", "usr-local" }, "usr" },
        { { "home", "usr" }, "home" },
    };

    for (const auto& c : cases)
    {
        // Cases share one tree, so leftovers must go: the usr bundle of the third row would
        // otherwise still be there in the fourth.
        fs::remove_all (root / "home");
        fs::remove_all (root / "usr");
        fs::remove_all (root / "usr-local");
        for (const auto& prefix : c.installedUnder)
            place (prefix == "home" ? homeBundle() : systemBundle (prefix));

        const auto expected = c.expectedUnder == "home" ? homeBundle() : systemBundle (c.expectedUnder);
        EXPECT_EQ (locationsRunFrom ("elsewhere").bundle(), expected) << "expected under " << c.expectedUnder;
    }
}

TEST_F (InstallLocationsTest, BuiltFilesWinWhenRunFromTheBuildAndAreIgnoredOtherwise)
{
    // All four files exist throughout, so only the folder the tool runs from can change the
    // answers.
    place (root / "build" / "Vortelline.vst3");
    place (root / "build" / "presets" / "A.vstpreset");
    place (homeBundle());
    place (homePreset());

    EXPECT_EQ (locationsRunFrom ("build").bundle(), root / "build" / "Vortelline.vst3");
    EXPECT_EQ (locationsRunFrom ("build").presetFile ("A.vstpreset"), root / "build" / "presets" / "A.vstpreset");
    EXPECT_EQ (locationsRunFrom ("elsewhere").bundle(), homeBundle());
    EXPECT_EQ (locationsRunFrom ("elsewhere").presetFile ("A.vstpreset"), homePreset());
}

TEST_F (InstallLocationsTest, PresetsInstalledForAllUsersAreFound)
{
    const auto systemPreset = root / "usr" / "share" / "vst3" / "presets" / "Qev" / "Vortelline" / "A.vstpreset";
    // Asked before anything is placed, to pin down the fallback; the same question gets the system
    // path once the file exists.
    EXPECT_EQ (locationsRunFrom ("elsewhere").presetFile ("A.vstpreset"), homePreset()) << "none installed: the user's place";

    place (systemPreset);
    EXPECT_EQ (locationsRunFrom ("elsewhere").presetFile ("A.vstpreset"), systemPreset);
}

// What UserHome finds for a user without a home folder: the tools must not
// search the current folder then, where anyone may have put a bundle.
TEST_F (InstallLocationsTest, WithoutAHomeNothingIsLookedForRelativeToTheCurrentFolder)
{
    // The home is an empty path. Joining .vst3 to it would give a relative path, which the system
    // resolves against the current folder.
    const auto withoutHome = locationsRunFrom ("elsewhere", {});
    const auto expectAbsolute = [] (const fs::path& path, const char* what)
    {
        EXPECT_TRUE (path.is_absolute()) << what << ": " << path;
    };

    for (const auto& path : withoutHome.bundleCandidates())
        expectAbsolute (path, "bundle candidate");
    for (const auto& path : withoutHome.presetFolderCandidates())
        expectAbsolute (path, "preset folder candidate");
    // The answers given when nothing is found are checked as well, since they could be relative
    // even if every candidate is absolute.
    expectAbsolute (withoutHome.bundle(), "bundle when none is installed");
    expectAbsolute (withoutHome.presetFile ("A.vstpreset"), "preset when none is installed");

    // A missing home must not stop the search of the system prefixes. The same object is asked
    // again, so it has to look at the disk on each call.
    place (systemBundle ("usr"));
    EXPECT_EQ (withoutHome.bundle(), systemBundle ("usr"));
}
} // namespace
