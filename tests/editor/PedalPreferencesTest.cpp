/*
 * Checks how the chosen size is read from and written to a small text file, byte by byte. Each
 * test works in a folder of its own that is wiped before and after, writes the file raw or through
 * keepSizePercent, and compares what sizePercent returns, what the file holds and which names
 * stand in the folder. Anything unreadable has to end in the default size, and a failed write has
 * to leave what was there.
 */
#include "editor/PedalPreferences.h"
#include "editor/PedalZoom.h"
#include "support/PrivateConfigurationFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace
{
struct PreferencesFixture : public testing::Test
{
    void SetUp() override
    {
        // Clears what an interrupted run may have left; removing a folder that is not there is no
        // error.
        std::filesystem::remove_all (folder);
        std::filesystem::create_directories (folder);
    }

    void TearDown() override { std::filesystem::remove_all (folder); }

    void write (const std::string& contents) const
    {
        // Binary mode keeps line ends as given, which the "\r\n" case needs on Windows. The stream
        // closes on return, so the bytes are on file before the next read.
        std::ofstream out (file, std::ios::binary | std::ios::trunc);
        out << contents;
    }

    std::string contents() const
    {
        std::ifstream in (file, std::ios::binary);
        // A file that cannot be opened gives an empty string, the same as an empty file.
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    // The order of a directory listing is unspecified, so compare the result with a single name or
    // sort it first.
    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;

        for (const auto& entry : std::filesystem::directory_iterator (folder))
            names.push_back (entry.path().filename().string());

        return names;
    }

    // The three members are initialised in this order, each from the one before, so they cannot be
    // rearranged.
    const std::filesystem::path folder = PrivateConfigurationFolder::path() / "preferences-test";
    const std::filesystem::path file = folder / PedalPreferences::fileName;
    const PedalPreferences preferences { file };
};
} // namespace

TEST_F (PreferencesFixture, ReadsTheSizeALineNamesAndOtherwiseTheDefault)
{
    struct Case { const char* what; std::string contents; int expected; };
    // The valid line starts at byte 5001, after 5000 signs and a line end. Expecting 100 for it
    // means that the reader stops before it gets there.
    const std::string longFile = std::string (5000, '#') + "\nsize=150\n";
    // An array, because the text starts with a zero byte: a string built from the bare pointer
    // would be empty. With sizeof less the terminator, the case gets all 12 bytes.
    constexpr char binary[] = "\0\xff\xfe size=150";
    // Blanks around the line are accepted, but the value has to be a plain whole number from the
    // offered sizes: "150.0", "150%" and "110" all fall back to 100.
    const Case cases[] {
        { "as written", "size=150\n", 150 },
        { "no line end", "size=75", 75 },
        { "Windows line end", "size=125\r\n", 125 },
        { "spaces around", "  size=200 \t\n", 200 },
        { "after a line of another kind", "colour=red\nsize=125\n", 125 },
        { "empty", "", 100 },
        { "zero", "size=0\n", 100 },
        { "one", "size=1\n", 100 },
        { "far too large", "size=1000000000\n", 100 },
        { "beyond an int", "size=99999999999999999999\n", 100 },
        { "an exponent", "size=1e9\n", 100 },
        { "negative", "size=-150\n", 100 },
        { "a fraction", "size=150.0\n", 100 },
        { "not offered", "size=110\n", 100 },
        { "a unit after it", "size=150%\n", 100 },
        { "text", "size=large\n", 100 },
        { "no value", "size=\n", 100 },
        { "no key", "150\n", 100 },
        { "another key", "zoom=150\n", 100 },
        { "spaces inside", "size = 150\n", 100 },
        { "binary", std::string (binary, sizeof (binary) - 1), 100 },
        { "the line past what is read", longFile, 100 },
    };

    for (const auto& c : cases)
    {
        write (c.contents);
        // One object serves every case, so sizePercent has to look at the file on each call and
        // not remember an earlier answer.
        EXPECT_EQ (preferences.sizePercent(), c.expected) << c.what;
    }
}

TEST_F (PreferencesFixture, NoFileOrNoPathGivesTheDefault)
{
    // SetUp makes the folder but no file, so this is the state before a first choice.
    EXPECT_EQ (preferences.sizePercent(), PedalZoom::defaultPercent);

    std::filesystem::create_directory (file);
    EXPECT_EQ (preferences.sizePercent(), PedalZoom::defaultPercent) << "a folder where the file goes";

    // An empty path means there is nowhere to keep a size: reading gives the default and keeping
    // reports false.
    const PedalPreferences none { {} };
    EXPECT_EQ (none.sizePercent(), PedalZoom::defaultPercent);
    EXPECT_FALSE (none.keepSizePercent (150));
}

TEST_F (PreferencesFixture, KeepsEachOfferedSizeWholeInAFolderItMakes)
{
    // Removes the folder SetUp made, so the first keepSizePercent has to create it.
    std::filesystem::remove_all (folder);

    for (const auto percent : PedalZoom::percents)
    {
        ASSERT_TRUE (preferences.keepSizePercent (percent)) << percent;
        EXPECT_EQ (contents(), "size=" + std::to_string (percent) + "\n");
        // A second object on the same path shows that the size comes from the file and not from
        // the object that wrote it.
        EXPECT_EQ (PedalPreferences (file).sizePercent(), percent);
    }

    EXPECT_EQ (namesInFolder(), std::vector<std::string> { PedalPreferences::fileName }) << "a temporary file was left";
}

TEST_F (PreferencesFixture, KeepsNoSizeItDoesNotOfferAndLeavesTheFileAsItWas)
{
    write ("size=125\n");

    // 110 lies between two offered sizes, so a check of the range alone would not refuse it.
    for (const auto percent : { 0, 1, 110, -150, 1000000000 })
        EXPECT_FALSE (preferences.keepSizePercent (percent)) << percent;

    EXPECT_EQ (contents(), "size=125\n");
}

TEST_F (PreferencesFixture, AFileThatCannotBeReplacedStandsAndNothingIsLeftBeside)
{
    // A folder of that name cannot be replaced by a file.
    std::filesystem::create_directories (file / "inside");
    EXPECT_FALSE (preferences.keepSizePercent (150));
    EXPECT_TRUE (std::filesystem::is_directory (file / "inside"));
    // One name in the folder means that the failed attempt left no temporary file behind.
    EXPECT_EQ (namesInFolder(), std::vector<std::string> { PedalPreferences::fileName });

    // A folder where the configuration folder goes.
    const PedalPreferences underAFile { file / "inside" / "x" / PedalPreferences::fileName };
    // The unnamed stream closes at the end of the statement, so "x" is a regular file by the next
    // line and no folder can be made in its place.
    std::ofstream (file / "inside" / "x") << "a file";
    EXPECT_FALSE (underAFile.keepSizePercent (150));
}
