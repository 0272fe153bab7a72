/*
 * Gives choose() a variable's value and a home from a table and compares the folder it picks with
 * the expected path.
 */
#include "UserConfigurationFolder.h"

#include <gtest/gtest.h>

TEST (UserConfigurationFolder, TheVariableWhenItIsAbsoluteElseTheFolderUnderTheHome)
{
    struct Case
    {
        const char* what;
        const char* variable;
        const char* home;
        const char* expected;
    };

    // An absolute variable wins even without a home. A relative one counts as unset: "settings"
    // falls back to /home/jo/.config.
    const Case cases[] {
        { "variable set", "/home/jo/settings", "/home/jo", "/home/jo/settings" },
        { "variable unset", "", "/home/jo", "/home/jo/.config" },
        { "variable relative", "settings", "/home/jo", "/home/jo/.config" },
        { "variable a dot", ".", "/home/jo", "/home/jo/.config" },
        { "no home, variable set", "/etc/jo", "", "/etc/jo" },
        { "no home, no variable", "", "", "" },
        { "no home, relative variable", "settings", "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UserConfigurationFolder::choose (c.variable, c.home), std::filesystem::path (c.expected)) << c.what;
}
