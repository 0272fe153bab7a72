/*
 * Checks the preset files in the preset folder against the FactoryPresets table: their names, the
 * values they load, their metadata and whether loading and saving gives back the same bytes.
 * presetFile() reads a file, Vst3PresetFile::load() puts it into an instance, and the values are
 * then read from that instance's state. The tests with damaged files load a good preset first and
 * work on a copy of a different one, so a load that takes effect in part shows as a change.
 */
#include "FactoryPresetParameters.h"
#include "HostFixture.h"
#include "Vst3PresetFile.h"

#include "presets/FactoryPresets.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

namespace
{
std::filesystem::path presetFolder()
{
    return testPathOr ("VORTELLINE_TEST_PRESET_DIR", VORTELLINE_FACTORY_PRESET_DIR);
}

// A file that cannot be read is recorded as a failure under the preset's name, and the caller
// still gets whatever contents there are.
std::vector<char> presetFile (const FactoryPreset& preset)
{
    std::vector<char> contents;
    EXPECT_TRUE (Vst3PresetFile::readFile ((presetFolder() / FactoryPresets::fileNameOf (preset)).string(), contents)) << preset.name;
    return contents;
}

// The name must be one in the table, as the result of find() is dereferenced at once.
const FactoryPreset& presetNamed (const char* name)
{
    return *FactoryPresets::find (name);
}

void expectValuesOf (const Vst3Plugin& plugin, const FactoryPreset& expected)
{
    const auto values = FactoryPresetParameters::readFromState (plugin);
    // Leaves this helper when the state cannot be read, but not the test that called it. The
    // values below are compared exactly, in hertz and seconds and not as positions from 0 to 1.
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ (values->rateHz, expected.rateHz);
    EXPECT_EQ (values->phaserDepthHz, expected.phaserDepthHz);
    EXPECT_EQ (values->chorusDepthSeconds, expected.chorusDepthSeconds);
    EXPECT_EQ (values->color, expected.color);
}

std::vector<double> normalisedValuesOf (const Vst3Plugin& plugin)
{
    std::vector<double> values;
    for (const auto& info : plugin.parameterInfos())
        values.push_back (plugin.controller().getParamNormalized (info.id));
    return values;
}

// Offsets into a file the writer made: header, then the chunks, then the
// list at the offset the header's last 8 bytes give.
constexpr size_t listOffsetField = 40;
// The list has 8 bytes before its first entry. An entry opens with a 4-byte name and has its size
// in the last 8 of its 20 bytes, from byte 12.
constexpr size_t listEntriesStart = 8;
constexpr size_t listEntrySize = 20;
constexpr size_t entrySizeField = 12;

// Reads bytes 40 to 47, so the file must hold the whole 48-byte header.
std::uint64_t listOffsetOf (const std::vector<char>& file)
{
    std::uint64_t offset = 0;
    std::memcpy (&offset, file.data() + listOffsetField, sizeof (offset));
    return offset;
}

size_t componentEntryOf (const std::vector<char>& file)
{
    // Steps from entry to entry while a whole one still fits in the file, and returns where the
    // one named Comp starts. If there is none, it records a failure and returns the first entry's
    // place.
    const auto entries = (size_t) listOffsetOf (file) + listEntriesStart;
    for (auto entry = entries; entry + listEntrySize <= file.size(); entry += listEntrySize)
        if (std::memcmp (file.data() + entry, "Comp", 4) == 0)
            return entry;
    ADD_FAILURE() << "no component state in the file";
    return entries;
}
} // namespace

using FactoryPresetFiles = HostFixture;

TEST_F (FactoryPresetFiles, TheFolderHoldsOneFilePerPresetAndNothingElse)
{
    std::set<std::string> expected, found;

    for (const auto& preset : FactoryPresets::all())
        expected.insert (FactoryPresets::fileNameOf (preset));

    for (const auto& entry : std::filesystem::directory_iterator (presetFolder()))
        found.insert (entry.path().filename().string());

    // Comparing sets finds a preset without a file as well as a stray one. Subfolders are listed
    // by name too, so they count as strays.
    EXPECT_EQ (found, expected);
}

TEST_F (FactoryPresetFiles, EachLoadsIntoAFreshInstanceWithExactlyTheTablesValues)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto plugin = createPlugin();
        std::string error;

        ASSERT_TRUE (Vst3PresetFile::load (*plugin, presetFile (preset), error)) << error;
        expectValuesOf (*plugin, preset);
    }
}

TEST_F (FactoryPresetFiles, EachSavedAgainAfterLoadingIsByteIdentical)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto file = presetFile (preset);
        const auto plugin = createPlugin();
        std::string error;

        ASSERT_TRUE (Vst3PresetFile::load (*plugin, file, error)) << error;
        // The metadata is taken from the file itself, so the comparison shows whether the
        // plug-in's state and the writer's layout come out byte for byte as before.
        EXPECT_EQ (Vst3PresetFile::save (*plugin, Vst3PresetFile::metaInfoOf (file)), file);
    }
}

TEST_F (FactoryPresetFiles, NamesAndDescribesItselfToPresetBrowsers)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto metaInfo = Vst3PresetFile::metaInfoOf (presetFile (preset));

        // The closing quote is part of the search, so a longer name that merely begins with this
        // one does not match.
        EXPECT_NE (metaInfo.find (std::string ("<Attr id=\"Name\" value=\"") + preset.name + "\""), std::string::npos) << metaInfo;
        EXPECT_NE (metaInfo.find (std::string ("<Attr id=\"PlugInName\" value=\"Vortelline\"")), std::string::npos) << metaInfo;
    }
}

// The comment a preset browser shows travels inside every file: it says how
// the preset sounds, never which other gear it sounds like.
TEST_F (FactoryPresetFiles, CommentsDescribeTheSoundInItsOwnTerms)
{
    const char* const comparisons[] { "pedal", "vintage", "classic", "rotary speaker", "tape machine" };

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto metaInfo = Vst3PresetFile::metaInfoOf (presetFile (preset));
        const std::string attribute = "<Attr id=\"MediaComment\" value=\"";
        const auto start = metaInfo.find (attribute);
        ASSERT_NE (start, std::string::npos) << metaInfo;
        const auto commentStart = start + attribute.size();
        // The comment runs from behind the opening quote to the next quote, and the difference of
        // the two positions is its length.
        auto comment = metaInfo.substr (commentStart, metaInfo.find ('"', commentStart) - commentStart);
        EXPECT_EQ (comment, preset.description);

        // Done after the exact comparison with the table, so that capitals do not hide a word from
        // the search below. The parameter is unsigned because tolower is undefined for negative
        // char values.
        std::transform (comment.begin(), comment.end(), comment.begin(), [] (unsigned char c) { return (char) std::tolower (c); });

        for (const auto* comparison : comparisons)
            EXPECT_EQ (comment.find (comparison), std::string::npos) << comparison << " in: " << comment;
    }
}

TEST_F (FactoryPresetFiles, DamagedOrForeignFilesAreRefusedWithAReasonAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (std::vector<char>&)> damage;
        const char* reason;
    };

    // Each row breaks one thing and names a part of the message it must cause. Cutting at 40 bytes
    // leaves the header 8 short. Numbers are stored low byte first, so 0x7f in the third byte of
    // the list offset moves it past 8 million, and 0x10 in the fourth byte of the chunk size makes
    // it at least 268 million, both far beyond the file.
    const Case cases[] {
        { "empty", [] (auto& file) { file.clear(); }, "too short" },
        { "cut inside the header", [] (auto& file) { file.resize (listOffsetField); }, "too short" },
        { "another format", [] (auto& file) { std::memcpy (file.data(), "RIFF", 4); }, "not a VST3 preset" },
        { "another plug-in's class", [] (auto& file) { file[8] = file[8] == 'A' ? 'B' : 'A'; }, "another plug-in" },
        { "cut before its chunk list", [] (auto& file) { file.resize ((size_t) listOffsetOf (file) + 2); }, "chunk list" },
        { "cut inside its chunk list", [] (auto& file) { file.resize (file.size() - 3); }, "chunk list" },
        { "list offset past the end", [] (auto& file) { file[listOffsetField + 2] = 0x7f; }, "chunk list" },
        { "state chunk longer than the file", [] (auto& file) { file[componentEntryOf (file) + entrySizeField + 3] = 0x10; }, "outside" },
        { "no state chunk", [] (auto& file) { file[componentEntryOf (file)] = 'X'; }, "no plug-in state" },
    };

    const auto& before = presetNamed ("Classic Sweep");
    const auto intact = presetFile (presetNamed ("Resonant Jet"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plugin = createPlugin();
        std::string error;
        ASSERT_TRUE (Vst3PresetFile::load (*plugin, presetFile (before), error)) << error;
        const auto stateBefore = plugin->saveComponentState();
        const auto normalisedBefore = normalisedValuesOf (*plugin);

        // A new copy for each row, so the damage does not add up.
        auto damaged = intact;
        c.damage (damaged);

        EXPECT_FALSE (Vst3PresetFile::load (*plugin, damaged, error));
        EXPECT_NE (error.find (c.reason), std::string::npos) << error;
        // Looks at both sides: the state the component would save and the values the controller
        // shows.
        EXPECT_EQ (plugin->saveComponentState(), stateBefore);
        EXPECT_EQ (normalisedValuesOf (*plugin), normalisedBefore);
    }
}

// A file whose layout is intact but whose plug-in state is garbled reaches
// the plug-in, as in any host; the plug-in keeps the settings it has.
TEST_F (FactoryPresetFiles, AGarbledStateInsideAnIntactFileLeavesTheSettingsAlone)
{
    const auto& before = presetNamed ("Thick Doubler");
    auto garbled = presetFile (presetNamed ("Fast Warble"));
    const auto* xml = "<?xml";
    const auto start = std::search (garbled.begin(), garbled.end(), xml, xml + std::strlen (xml));
    // Without the XML there would be nothing to garble, and the fill below would write past the
    // end.
    ASSERT_NE (start, garbled.end());
    // Overwrites 40 characters in place, so that the state no longer begins as XML while the
    // file's length, offsets and sizes still agree.
    std::fill (start, start + 40, '#');

    const auto plugin = createPlugin();
    std::string error;
    ASSERT_TRUE (Vst3PresetFile::load (*plugin, presetFile (before), error)) << error;

    // The result is not checked, because the file's layout is intact and the reader may well
    // report success. The settings decide.
    Vst3PresetFile::load (*plugin, garbled, error);

    expectValuesOf (*plugin, before);
}
