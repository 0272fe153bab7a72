#pragma once

#include "ClapHostedPlugin.h"
#include "SuiteModules.h"
#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Makes plug-in instances, each with a host of its own, and checks after
// every test that no instance broke a CLAP rule towards its host.
class ClapFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (SuiteModules::clap(), nullptr) << SuiteModules::loadError();
    }

    void TearDown() override
    {
        for (const auto& host : hosts)
            EXPECT_EQ (host->misuses(), std::vector<std::string>()) << "calls the plug-in made against CLAP's rules";
    }

    std::unique_ptr<ClapHostedPlugin> createPlugin (ClapHost::Options options)
    {
        hosts.push_back (std::make_unique<ClapHost> (options));
        std::string error;
        auto plugin = ClapHostedPlugin::create (*SuiteModules::clap(), *hosts.back(), error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    std::unique_ptr<ClapHostedPlugin> createPlugin()
    {
        return createPlugin (ClapHost::Options {});
    }

    // A state the host loads is the host's already: the plug-in marks
    // nothing dirty, asks for no rescan and for no flush of changes.
    static void expectNoChangeReported (const ClapHost& host)
    {
        const auto asked = host.requests();
        EXPECT_EQ (asked.dirtyMarks, 0) << "mark_dirty() calls";
        EXPECT_EQ (asked.parameterRescans, std::vector<clap_param_rescan_flags>()) << "rescan() calls";
        EXPECT_EQ (asked.flushRequests, 0) << "request_flush() calls";
    }

    // An instance of the built VST3, for what the CLAP plug-in must match.
    static std::unique_ptr<Vst3Plugin> createVst3Plugin()
    {
        auto* factory = SuiteModules::vst3Factory();
        EXPECT_NE (factory, nullptr) << SuiteModules::loadError();

        if (factory == nullptr)
            return nullptr;

        std::string error;
        auto plugin = Vst3Plugin::create (*factory, SuiteModules::vst3HostContext(), error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

private:
    // Hosts outlive the instances the tests make.
    std::vector<std::unique_ptr<ClapHost>> hosts;
};
