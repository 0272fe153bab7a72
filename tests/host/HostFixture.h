#pragma once

#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The suite checks this build's bundle and presets unless the environment
// names installed ones (VORTELLINE_TEST_BUNDLE, VORTELLINE_TEST_PRESET_DIR),
// so that the same checks run against what an installer or a package put
// in place.
inline std::string testPathOr (const char* variable, const char* builtPath)
{
    const char* installed = std::getenv (variable);
    return installed != nullptr && *installed != '\0' ? installed : builtPath;
}

// Loads the built bundle once for a test suite, as a host does at scan time.
class HostFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        module = Vst3Module::load (testPathOr ("VORTELLINE_TEST_BUNDLE", VORTELLINE_BUNDLE_PATH), error);
        ASSERT_NE (module, nullptr) << error;
        factory = Steinberg::owned (module->createFactory());
        ASSERT_NE (factory, nullptr);
    }

    static void TearDownTestSuite()
    {
        factory = nullptr;
        module.reset();
    }

    std::unique_ptr<Vst3Plugin> createPlugin() const
    {
        std::string error;
        auto plugin = Vst3Plugin::create (*factory, module->hostContext(), error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static inline std::unique_ptr<Vst3Module> module;
    static inline Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};
