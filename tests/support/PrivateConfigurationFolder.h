#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <cstdlib>
 #include <unistd.h>
#endif

// Points the user's configuration folder at a fresh one of the test
// program's own for its whole run, so that no test reads the preferences of
// whoever runs the tests, leaves its own behind, or meets another test
// program's running beside it.
class PrivateConfigurationFolder : public testing::Environment
{
public:
    void SetUp() override
    {
        std::filesystem::create_directories (path());
#ifdef _WIN32
        SetEnvironmentVariableW (L"APPDATA", path().c_str());
#else
        setenv ("XDG_CONFIG_HOME", path().c_str(), 1);
#endif
    }

    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all (path(), error);
    }

    static std::filesystem::path path()
    {
#ifdef _WIN32
        const auto processId = (unsigned long) GetCurrentProcessId();
#else
        const auto processId = (unsigned long) getpid();
#endif
        return std::filesystem::temp_directory_path() / ("vortelline-tests-config-" + std::to_string (processId));
    }
};
