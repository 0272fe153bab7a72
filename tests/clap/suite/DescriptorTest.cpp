/*
 * Checks what the plug-in's factory tells a host: the descriptor's texts, version and features,
 * the refusal of a wrong index, factory id or plug-in id, and that an instance points at a
 * descriptor with the same id and name. The tests reach the factory through the module
 * SuiteModules holds and get instances from createPlugin().
 */
#include "ClapFixture.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr const char* pluginId = "com.qev.vortelline";

// The list is an array of C strings ended by a null pointer; a null array gives an empty result.
// Sorting here and in the test makes the order in which the plug-in lists its features irrelevant.
std::vector<std::string> featuresOf (const clap_plugin_descriptor_t& descriptor)
{
    std::vector<std::string> features;

    for (auto** feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);

    std::sort (features.begin(), features.end());
    return features;
}
} // namespace

using ClapDescriptor = ClapFixture;

TEST_F (ClapDescriptor, TheFactoryDescribesOnePluginByItsIdNameVendorVersionAndFeatures)
{
    const auto& factory = SuiteModules::clap()->factory();
    ASSERT_EQ (factory.get_plugin_count (&factory), 1u);
    const auto* descriptor = factory.get_plugin_descriptor (&factory, 0);
    ASSERT_NE (descriptor, nullptr);

    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->id, pluginId);
    EXPECT_STREQ (descriptor->name, "Vortelline");
    EXPECT_STREQ (descriptor->vendor, "Qev");
    EXPECT_STREQ (descriptor->version, VORTELLINE_EXPECTED_VERSION);

    std::vector<std::string> expected { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_PHASER,
                                        CLAP_PLUGIN_FEATURE_CHORUS, CLAP_PLUGIN_FEATURE_STEREO };
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (featuresOf (*descriptor), expected);
}

TEST_F (ClapDescriptor, AskingBeyondTheOnePluginOrForAnotherFactoryGivesNothing)
{
    const auto& factory = SuiteModules::clap()->factory();
    // With a count of one, index 0 is the last valid one and 1 the first beyond it.
    EXPECT_EQ (factory.get_plugin_descriptor (&factory, 1), nullptr);
    EXPECT_EQ (SuiteModules::clap()->entry().get_factory ("clap.no-such-factory"), nullptr);

    ClapHost host;
    // The refused creation must not misuse the host either, so its list of misuses is read once
    // the call is over.
    host.setCreating (true);
    EXPECT_EQ (factory.create_plugin (&factory, host.clapHost(), "com.qev.no-such-plugin"), nullptr);
    host.setCreating (false);
    EXPECT_EQ (host.misuses(), std::vector<std::string>());
}

TEST_F (ClapDescriptor, AnInstanceCarriesTheFactorysDescriptor)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->plugin().desc, nullptr);
    EXPECT_STREQ (plugin->plugin().desc->id, pluginId);
    EXPECT_STREQ (plugin->plugin().desc->name, "Vortelline");
}
