/*
 * Queries the audio-ports extension of a plug-in that is created but never activated, and holds
 * inputs and outputs to the same description.
 */
#include "ClapFixture.h"

#include <cstring>

using ClapAudioPorts = ClapFixture;

TEST_F (ClapAudioPorts, OneStereoMainPortEachWayThatWorksInPlace)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto* ports = plugin->audioPorts();
    ASSERT_NE (ports, nullptr);

    for (const auto isInput : { true, false })
    {
        SCOPED_TRACE (isInput ? "input" : "output");
        ASSERT_EQ (ports->count (&plugin->plugin(), isInput), 1u);

        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (&plugin->plugin(), 0, isInput, &info));
        EXPECT_EQ (info.id, 0u);
        EXPECT_STREQ (info.name, "Main");
        EXPECT_EQ (info.flags, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_EQ (info.channel_count, 2u);
        ASSERT_NE (info.port_type, nullptr);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        // Names the paired port of the opposite direction by its id, which is 0 both ways.
        EXPECT_EQ (info.in_place_pair, 0u);

        // With one port, index 1 is just past the end and must be refused.
        EXPECT_FALSE (ports->get (&plugin->plugin(), 1, isInput, &info));
    }
}
