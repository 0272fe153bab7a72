#pragma once

#include "Vst3Module.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

// Loads the built bundle once for a test suite, as a host does at scan time.
class HostFixture : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        module = Vst3Module::load (VORTELLINE_BUNDLE_PATH, error);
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
