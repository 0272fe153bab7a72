/*
 * Tests how the user's home folder is picked: HOME if it is an absolute path, else the password
 * entry's folder if that is absolute, else an empty path. The first test passes both values in;
 * the second changes the real environment.
 */
#include "UserHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
TEST (UserHome, OnlyAnAbsoluteFolderIsAHome)
{
    struct Case
    {
        const char* what;
        const char* homeVariable;
        const char* passwordEntryHome;
        const char* expected;
    };

    const Case cases[] {
        { "HOME set", "/home/jo", "/home/other", "/home/jo" },
        { "HOME unset", nullptr, "/home/jo", "/home/jo" },
        { "HOME empty", "", "/home/jo", "/home/jo" },
        { "HOME relative", "jo", "/home/jo", "/home/jo" },
        { "HOME a dot", ".", "/home/jo", "/home/jo" },
        { "no HOME, no entry", nullptr, nullptr, "" },
        { "relative HOME, relative entry", "jo", "jo", "" },
        { "no HOME, empty entry", nullptr, "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UserHome::choose (c.homeVariable, c.passwordEntryHome), std::filesystem::path (c.expected)) << c.what;
}

// cron and `env -i` start programs without HOME, and a script may set it to
// a relative folder: the password database then names the home, or nothing.
TEST (UserHome, AHomeVariableThatIsNoAbsoluteFolderIsPassedOver)
{
    const char* saved = std::getenv ("HOME");
    // Copied because setenv and unsetenv may invalidate the text that getenv returned; afterwards
    // saved is only compared with null.
    const std::string kept = saved != nullptr ? saved : "";

    // The null comes last, so if HOME was unset at the start the loop leaves it unset again and
    // only a set one needs restoring.
    for (const char* value : { "relative/home", "", static_cast<const char*> (nullptr) })
    {
        if (value != nullptr)
            setenv ("HOME", value, 1);
        else
            unsetenv ("HOME");

        const auto home = UserHome::find();
        EXPECT_TRUE (home.empty() || home.is_absolute()) << (value != nullptr ? value : "(unset)") << ": " << home;
    }

    if (saved != nullptr)
        setenv ("HOME", kept.c_str(), 1);
}
} // namespace
