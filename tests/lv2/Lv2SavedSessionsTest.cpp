// What hosts stored of release 1.0.0 loads unchanged: its port list (hosts
// and pedalboards map controls by symbol and index) and the session states
// it saved, which must restore with the same settings, the same sound and
// the same bytes when saved again.

#include "Lv2TestInstance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int maxBlockLength = 512;
constexpr int numFrames = 12000;
const std::string dataFolder = VORTELLINE_LV2_TEST_DATA;

struct StateDeleter
{
    void operator() (LilvState* state) const noexcept { lilv_state_free (state); }
};
using State = std::unique_ptr<LilvState, StateDeleter>;

// Blank lines are dropped. A file that cannot be opened gives an empty list, which the caller has
// to rule out before comparing.
std::vector<std::string> linesOf (const std::string& path)
{
    std::ifstream file (path);
    std::vector<std::string> lines;

    for (std::string line; std::getline (file, line);)
        if (! line.empty())
            lines.push_back (line);

    return lines;
}

// The plug-in's own part of a state, as the host writes it into a session.
std::string pluginsOwnPart (const std::string& stateText)
{
    // Matches the predicate and its quoted value up to the next quote. Text without it gives an
    // empty string, so two states that both lack it would compare equal; the test checks for that
    // separately.
    static const std::regex stateString { "<urn:qev:vortelline:StateString> \"[^\"]*\"" };
    std::smatch match;
    return std::regex_search (stateText, match, stateString) ? match.str() : std::string();
}

std::string fileText (const std::string& path)
{
    std::ifstream file (path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct SavedSession
{
    const char* folder;
    float rate, phaserDepth, chorusDepth, color, enabled;
};

// The values must equal, as floats, what the state.ttl in each folder restores: they are both the
// expected port values and the settings given to the reference instance.
const SavedSession savedSessions[] {
    { "moved-color-on", 3.1f, 900.0f, 0.017f, 1.0f, 1.0f },
    { "bypassed-at-defaults", 0.09f, 2000.0f, 0.005f, 0.0f, 0.0f },
    { "slowest-dry-phaser-deepest-chorus", 0.05f, 0.0f, 0.04f, 0.0f, 1.0f },
};

class Lv2SavedSessions : public ::testing::Test
{
protected:
    Lv2TestHost host { VORTELLINE_LV2_BUNDLE_PATH, VORTELLINE_LV2_URI };
    const StereoSignal input = testSignal (numFrames, sampleRate);
};
} // namespace

TEST_F (Lv2SavedSessions, ThePortListIsRelease100s)
{
    // Each line of the file has to be in the format portList() writes, tab for tab. The vectors
    // are compared element by element, so a port that only changes its place fails too.
    const auto expected = linesOf (dataFolder + "/ports-1.0.0.tsv");
    const auto actual = host.portList();
    ASSERT_FALSE (expected.empty());

    std::string listing;

    for (const auto& line : actual)
        listing += line + "\n";

    EXPECT_EQ (actual, expected) << "the bundle's ports:\n" << listing;
}

TEST_F (Lv2SavedSessions, AStateRelease100SavedRestoresWithItsSettingsSoundAndBytes)
{
    for (const auto& session : savedSessions)
    {
        SCOPED_TRACE (session.folder);
        const auto statePath = dataFolder + "/sessions-1.0.0/" + session.folder + "/state.ttl";
        // Loaded with the host's own URID map, so the numbers in the state mean the same URIDs as
        // those the instances are given.
        const State saved { lilv_state_new_from_file (host.world(), host.uridMap(), nullptr, statePath.c_str()) };
        ASSERT_NE (saved, nullptr);

        Lv2TestInstance restored (host, sampleRate, maxBlockLength), reference (host, sampleRate, maxBlockLength);
        restored.restoreState (saved.get());

        const std::pair<const char*, float> settings[] { { "RT", session.rate },          { "PD", session.phaserDepth },
                                                         { "CD", session.chorusDepth },   { "CLR", session.color },
                                                         { "enabled", session.enabled } };

        for (const auto& [symbol, value] : settings)
        {
            EXPECT_EQ (restored.control (symbol), value) << symbol;
            // The reference gets the settings through its ports alone and never sees the state, so
            // equal output below shows that the state brought back the same sound.
            reference.setControl (symbol, value);
        }

        EXPECT_EQ (restored.process (input, maxBlockLength), reference.process (input, maxBlockLength));

        const State resaved { restored.saveState() };
        ASSERT_NE (resaved, nullptr);
        // Lilv allocates this text. pluginsOwnPart returns a copy of the match, so the text can be
        // freed before the comparison.
        auto* text = lilv_state_to_string (host.world(), host.uridMap(), host.uridUnmap(), resaved.get(), "urn:test:resaved", nullptr);
        ASSERT_NE (text, nullptr);
        const auto ownPart = pluginsOwnPart (text);
        lilv_free (text);
        EXPECT_FALSE (ownPart.empty());
        // Only the plug-in's own part is compared: the text around it differs anyway, for instance
        // in the URI given to the state when it was written above.
        EXPECT_EQ (ownPart, pluginsOwnPart (fileText (statePath)));
    }
}
