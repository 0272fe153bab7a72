// The editor in a window under Wine: what the window shows follows the
// parameters, as drawn by the renderer the Windows build ships.

#include "EditorWindowFixture.h"

namespace
{
struct KnobCase
{
    const char* title;
    double centreX, centreY;
    double normalised;
};

// Each value puts the pointer far from where the default has it.
const KnobCase knobCases[] {
    { "Rate", 342.5, 113.5, 1.0 },
    { "Phaser Depth", 92.5, 165.5, 0.0 },
    { "Chorus Depth", 99.5, 262.5, 1.0 },
};
} // namespace

TEST_F (EditorWindowFixture, HostChangesAreDrawnInTheWindowAtOnce)
{
    for (const auto& c : knobCases)
    {
        SCOPED_TRACE (c.title);
        const auto before = normalisedValueOf (c.title);
        ASSERT_TRUE (showsPointerAt (c.centreX, c.centreY, before));

        setNormalisedValue (c.title, c.normalised);
        EXPECT_TRUE (showsPointerAt (c.centreX, c.centreY, c.normalised));
        EXPECT_FALSE (showsPointerNowAt (c.centreX, c.centreY, before));
    }
}

// The framework follows the system's dark mode and the like only on Windows
// 10 version 1809 (build 17763) or later: the tests' system says it is one,
// as the systems the plug-in is for are.
TEST (WindowsUnderTest, SaysItIsWindows10Version1809OrLater)
{
    using GetVersion = LONG (WINAPI*) (OSVERSIONINFOW*);
    const auto getVersion = reinterpret_cast<GetVersion> (
        reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE (getVersion, nullptr);

    OSVERSIONINFOW version {};
    version.dwOSVersionInfoSize = sizeof (version);
    ASSERT_EQ (getVersion (&version), 0);

    constexpr DWORD windows10 = 10, version1809 = 17763;
    EXPECT_GE (version.dwMajorVersion, windows10);
    EXPECT_GE (version.dwBuildNumber, version1809);
}
