// The plug-in's GUI embedded in a window of the host's own. Without a
// display the tests that need one skip, unless the test command asks for
// one (VORTELLINE_REQUIRE_DISPLAY); a separate test entry runs them on a
// virtual screen.

#include "ClapFixture.h"
#include "ClapHostWindow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
constexpr uint32_t editorWidth = 401, editorHeight = 477;
constexpr int hostWindowSize = 600;
constexpr auto patience = std::chrono::seconds (10);
constexpr auto pollInterval = std::chrono::milliseconds (10);
// How long a host keeps running after the GUI went, with the plug-in's
// timers still due.
constexpr auto afterwards = std::chrono::milliseconds (300);

#if defined(_WIN32)
constexpr const char* otherPlatformsApi = CLAP_WINDOW_API_X11;
#else
constexpr const char* otherPlatformsApi = CLAP_WINDOW_API_WIN32;
#endif

// Runs the host's event loop, with the plug-in's timers and callbacks,
// until the condition holds or the time is up; whether it held.
bool runUntil (ClapHostedPlugin& plugin, ClapHostWindow& window, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool held = false;

    window.runEventLoop (pollInterval, [&] {
        plugin.runMainThreadTasks();
        held = condition();
        return ! held && std::chrono::steady_clock::now() < deadline;
    });

    return held;
}

bool shownAtItsSize (const ClapHostWindow& window)
{
    const auto child = window.embeddedChild();
    return child && child->shown && child->width == (int) editorWidth && child->height == (int) editorHeight;
}

bool hidden (const ClapHostWindow& window)
{
    const auto child = window.embeddedChild();
    return ! child || ! child->shown;
}

bool gone (const ClapHostWindow& window)
{
    return ! window.embeddedChild();
}
} // namespace

using ClapGui = ClapFixture;

TEST_F (ClapGui, OffersAnEmbeddedWindowOfThePlatformsWindowSystemOnly)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->gui();
    ASSERT_NE (gui, nullptr);

    struct Row { const char* api; bool floating; bool supported; };
    const Row rows[] {
        { ClapHostWindow::api(), false, true },
        { ClapHostWindow::api(), true, false },
        { otherPlatformsApi, false, false },
        { CLAP_WINDOW_API_COCOA, false, false },
        { CLAP_WINDOW_API_WAYLAND, false, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.api) + (row.floating ? ", floating" : ", embedded"));
        EXPECT_EQ (gui->is_api_supported (&plugin->plugin(), row.api, row.floating), row.supported);
    }
}

// Hosts fit their window to the hints: the pedal has one size.
TEST_F (ClapGui, HintsThatItsWindowCannotBeResized)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->gui();
    ASSERT_NE (gui, nullptr);

    clap_gui_resize_hints_t hints {};
    hints.can_resize_horizontally = hints.can_resize_vertically = hints.preserve_aspect_ratio = true;
    ASSERT_TRUE (gui->get_resize_hints (&plugin->plugin(), &hints));
    EXPECT_FALSE (hints.can_resize_horizontally);
    EXPECT_FALSE (hints.can_resize_vertically);
    EXPECT_FALSE (hints.preserve_aspect_ratio);
    EXPECT_FALSE (gui->can_resize (&plugin->plugin()));
    EXPECT_FALSE (gui->get_resize_hints (&plugin->plugin(), nullptr));
}

class ClapGuiOnScreen : public ClapFixture
{
protected:
    void SetUp() override
    {
        ClapFixture::SetUp();

        if (HasFatalFailure())
            return;

        std::string error;
        window = ClapHostWindow::open (hostWindowSize, hostWindowSize, error);

        if (window == nullptr)
        {
            if (std::getenv ("VORTELLINE_REQUIRE_DISPLAY") != nullptr)
                FAIL() << error;

            GTEST_SKIP() << error;
        }
    }

    void TearDown() override
    {
        window.reset();
        ClapFixture::TearDown();
    }

    // Embeds the created GUI in the host's window and shows it.
    void embedAndShow (ClapHostedPlugin& plugin)
    {
        const auto parent = window->clapWindow();
        ASSERT_TRUE (plugin.gui()->set_parent (&plugin.plugin(), &parent));
        ASSERT_TRUE (plugin.gui()->show (&plugin.plugin()));
        EXPECT_TRUE (runUntil (plugin, *window, [this] { return shownAtItsSize (*window); }))
            << "the GUI's window is not on screen at " << editorWidth << "x" << editorHeight;
    }

    void destroyAndCheckGone (ClapHostedPlugin& plugin)
    {
        plugin.destroyGui();
        EXPECT_TRUE (runUntil (plugin, *window, [this] { return gone (*window); })) << "the GUI's window stayed";
        runUntil (plugin, *window, [] { return false; }, afterwards);
    }

    std::unique_ptr<ClapHostWindow> window;
};

TEST_F (ClapGuiOnScreen, EmbedsAtItsFixedSizeShowsHidesAndGoes)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->gui();
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));

#if ! defined(_WIN32)
    EXPECT_FALSE (plugin->host().timers().empty()) << "a host with timer-support drives the GUI through a timer";
#endif

    uint32_t width = 0, height = 0;
    EXPECT_TRUE (gui->get_size (&plugin->plugin(), &width, &height));
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (editorWidth, editorHeight));
    EXPECT_FALSE (gui->can_resize (&plugin->plugin()));
    EXPECT_TRUE (gui->set_size (&plugin->plugin(), editorWidth, editorHeight));
    EXPECT_FALSE (gui->set_size (&plugin->plugin(), editorWidth - 1, editorHeight + 1));
    EXPECT_TRUE (gui->get_size (&plugin->plugin(), &width, &height));
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (editorWidth, editorHeight));

    embedAndShow (*plugin);

    EXPECT_TRUE (gui->hide (&plugin->plugin()));
    EXPECT_TRUE (runUntil (*plugin, *window, [this] { return hidden (*window); })) << "hide() left the window on screen";
    EXPECT_TRUE (gui->show (&plugin->plugin()));
    EXPECT_TRUE (runUntil (*plugin, *window, [this] { return shownAtItsSize (*window); })) << "show() again did not show it";

    destroyAndCheckGone (*plugin);
}

TEST_F (ClapGuiOnScreen, RefusesAFloatingWindowAndThenEmbeds)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->gui(), nullptr);

    EXPECT_FALSE (plugin->createGui (ClapHostWindow::api(), true));
    ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));
    embedAndShow (*plugin);
    destroyAndCheckGone (*plugin);
}

TEST_F (ClapGuiOnScreen, OpensAgainAfterItWasClosed)
{
    constexpr int openings = 2;
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->gui(), nullptr);

    for (int opening = 0; opening < openings; ++opening)
    {
        SCOPED_TRACE ("opening " + std::to_string (opening + 1));
        ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));
        embedAndShow (*plugin);
        destroyAndCheckGone (*plugin);
    }
}

// The knobs follow a state the host loads; what they show is the host's
// already, not the user's change to send back.
TEST_F (ClapGuiOnScreen, FollowsALoadByTheHostWithoutReportingAChange)
{
    constexpr uint32_t sampleRate = 48000, frames = 512;
    constexpr size_t stereo = 2;
    const std::pair<const char*, const char*> settings[] {
        { "Rate", "6" }, { "Phaser Depth", "300" }, { "Chorus Depth", "0.03" }, { "Color", "1" }, { "Bypass", "1" },
    };

    auto source = createPlugin();
    ASSERT_NE (source, nullptr);
    for (const auto& [name, text] : settings)
        ASSERT_TRUE (source->setFromText (name, text)) << name;
    const auto saved = source->saveState();
    ASSERT_TRUE (saved);

    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->gui(), nullptr);
    ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));
    embedAndShow (*plugin);

    ASSERT_TRUE (plugin->loadState (*saved));
    runUntil (*plugin, *window, [] { return false; }, afterwards);
    ASSERT_TRUE (plugin->startProcessing (sampleRate, frames, frames));
    ClapHostedPlugin::Channels input (stereo, std::vector<float> (frames)), output = input;
    plugin->process (input, output, frames);
    EXPECT_EQ (plugin->outputEvents().size(), 0u) << "events sent in the first process call";
    plugin->stopProcessing();
    expectNoChangeReported (plugin->host());

    destroyAndCheckGone (*plugin);
}

#if ! defined(_WIN32)
// Kept apart from the suite above, so that the test command runs it in a
// process of its own: a host offers timer-support or does not, the same
// for every plug-in it loads.
using ClapGuiOnScreenWithoutTimerSupport = ClapGuiOnScreen;

TEST_F (ClapGuiOnScreenWithoutTimerSupport, RunsItsOwnEventLoop)
{
    ClapHost::Options withoutTimers;
    withoutTimers.timerSupport = false;
    auto plugin = createPlugin (withoutTimers);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->gui(), nullptr);
    ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));

    embedAndShow (*plugin);
    EXPECT_TRUE (plugin->gui()->hide (&plugin->plugin()));
    EXPECT_TRUE (runUntil (*plugin, *window, [this] { return hidden (*window); })) << "hide() left the window on screen";
    destroyAndCheckGone (*plugin);
}
#endif
