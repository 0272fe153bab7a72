#include "UserHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
 #include <cwchar>
#endif

namespace
{
#ifdef _WIN32
// Sets an environment variable, or unsets it with a null value, for the
// length of a test, the C library's copies of the environment too.
class ScopedVariable
{
public:
    ScopedVariable (const wchar_t* variableName, const wchar_t* value) : name (variableName)
    {
        if (const wchar_t* old = _wgetenv (variableName))
            saved = old;

        set (value);
    }

    ~ScopedVariable() { set (saved ? saved->c_str() : nullptr); }

private:
    void set (const wchar_t* value) const
    {
        // "NAME=" unsets it.
        _wputenv ((name + L"=" + (value != nullptr ? value : L"")).c_str());
    }

    std::wstring name;
    std::optional<std::wstring> saved;
};

// A user named in Greek, and one in Japanese: neither name is in the ANSI
// code page of a Western Windows.
const wchar_t* const greekProfile = L"C:\\Users\\\u0395\u03bb\u03ad\u03bd\u03b7";
const wchar_t* const japaneseProfile = L"C:\\Users\\\u5c71\u7530\u592a\u90ce";
// What an MSYS shell hands a Windows program for its /home/eleni.
const wchar_t* const posixShellHome = L"C:\\msys64\\home\\eleni";

// The profile folder is the home, in whatever script the user's name is
// written; HOME, set by POSIX shells, is not.
TEST (UserHome, TheProfileFolderIsTheHomeWhateverItsName)
{
    struct Case { const char* what; const wchar_t* userProfile; const wchar_t* home; };
    const Case cases[] {
        { "Greek name", greekProfile, nullptr },
        { "Japanese name", japaneseProfile, nullptr },
        { "Greek name, HOME set by a POSIX shell", greekProfile, posixShellHome },
    };

    for (const auto& c : cases)
    {
        const ScopedVariable profile (L"USERPROFILE", c.userProfile);
        const ScopedVariable home (L"HOME", c.home);
        EXPECT_EQ (UserHome::find().wstring(), std::wstring (c.userProfile)) << c.what;
    }
}

// Without a usable USERPROFILE the shell's own profile folder is the home,
// never a relative folder nor HOME.
TEST (UserHome, WithoutAProfileVariableTheShellsProfileFolderIsTheHome)
{
    struct Case { const char* what; const wchar_t* userProfile; };
    const Case cases[] {
        { "USERPROFILE unset", nullptr },
        { "USERPROFILE relative", L"Users\\jo" },
        { "USERPROFILE without a drive", L"\\Users\\jo" },
    };

    for (const auto& c : cases)
    {
        const ScopedVariable profile (L"USERPROFILE", c.userProfile);
        const ScopedVariable home (L"HOME", posixShellHome);
        const auto found = UserHome::find();
        EXPECT_TRUE (found.is_absolute()) << c.what << ": " << found.wstring();
        EXPECT_TRUE (std::filesystem::is_directory (found)) << c.what << ": " << found.wstring();
        EXPECT_NE (found.wstring(), std::wstring (posixShellHome)) << c.what;
    }
}
#else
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
    const std::string kept = saved != nullptr ? saved : "";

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
#endif
} // namespace
