/*
 * Creates the factory's class at index 2 as an IPluginCompatibility and checks that the JSON it
 * writes is an empty list, so hosts are told of no older class ids that the plug-in replaces.
 */
#include "HostFixture.h"

#include <pluginterfaces/base/iplugincompatibility.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>

using namespace Steinberg;

using Compatibility = HostFixture;

TEST_F (Compatibility, ClassReportsNothingToReplace)
{
    PClassInfo info {};
    ASSERT_EQ (factory->getClassInfo (2, &info), kResultOk);
    ASSERT_STREQ (info.category, "Plugin Compatibility Class");

    // Repeated so that anything one instance leaves behind shows in the next.
    for (int round = 0; round < 3; ++round)
    {
        IPluginCompatibility* compatibility = nullptr;
        ASSERT_EQ (factory->createInstance (info.cid, IPluginCompatibility::iid, (void**) &compatibility), kResultOk);
        ASSERT_NE (compatibility, nullptr);

        auto stream = owned (new MemoryStream());
        EXPECT_EQ (compatibility->getCompatibilityJSON (stream), kResultOk);
        const std::string json (stream->getData(), (size_t) stream->getSize());
        // Trailing whitespace means nothing in JSON and is cut off first; a text of nothing else
        // becomes empty and fails.
        EXPECT_EQ (json.substr (0, json.find_last_not_of (" \r\n\t") + 1), "[]");

        compatibility->release();
    }
}
