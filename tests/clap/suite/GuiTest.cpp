// The plug-in's GUI embedded in a window of the host's own. Without a
// display the tests that need one skip, unless the test command asks for
// one (VORTELLINE_REQUIRE_DISPLAY); a separate test entry runs them on a
// virtual screen.

#include "ClapFixture.h"
#include "ClapHostWindow.h"
#include "FactoryPresetParameters.h"

#include "presets/FactoryPresets.h"
#include "support/PedalOnScreen.h"
#include "support/PrivateConfigurationFolder.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace
{
constexpr uint32_t editorWidth = 401, editorHeight = 477;
// Room for the pedal at 150 %, 602 x 716.
constexpr int hostWindowSize = 750;
// The longest wait for a condition. One that holds ends the wait at once, so only a failing check
// spends the full time.
constexpr auto patience = std::chrono::seconds (10);
constexpr auto pollInterval = std::chrono::milliseconds (10);
// How long a host keeps running after the GUI went, with the plug-in's
// timers still due.
constexpr auto afterwards = std::chrono::milliseconds (300);

#if defined(_WIN32)
// A valid CLAP name that belongs to another window system: X11 on Windows, Win32 elsewhere. The
// plug-in must refuse it.
constexpr const char* otherPlatformsApi = CLAP_WINDOW_API_X11;
#else
constexpr const char* otherPlatformsApi = CLAP_WINDOW_API_WIN32;
#endif

// Runs the host's event loop, with the plug-in's timers and callbacks,
// until the condition holds or the time is up; whether it held.
bool runUntil (ClapHostedPlugin& plugin, ClapHostWindow& window, const std::function<bool()>& condition,
               std::chrono::milliseconds limit = patience)
{
    // The steady clock does not jump when the system time is changed, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool held = false;

    window.runEventLoop (pollInterval, [&] {
        // The tasks come before the condition, which so sees what this turn's timers and callbacks
        // did. The condition comes before the clock, so a last turn that runs past the deadline
        // still counts if it holds.
        plugin.runMainThreadTasks();
        held = condition();
        return ! held && std::chrono::steady_clock::now() < deadline;
    });

    return held;
}

// Without a child the answer is false, so this can be polled before the GUI's window appears. The
// size must match exactly.
bool shownAtItsSize (const ClapHostWindow& window)
{
    const auto child = window.embeddedChild();
    return child && child->shown && child->width == (int) editorWidth && child->height == (int) editorHeight;
}

// A child that no longer exists counts as hidden too. gone() is stricter: a child that is merely
// not shown does not satisfy it.
bool hidden (const ClapHostWindow& window)
{
    const auto child = window.embeddedChild();
    return ! child || ! child->shown;
}

bool gone (const ClapHostWindow& window)
{
    return ! window.embeddedChild();
}

bool shownAt (const ClapHostWindow& window, int width, int height)
{
    const auto child = window.embeddedChild();
    return child && child->width == width && child->height == height;
}

constexpr int barePanelX = 200, barePanelY = 450;
// 75, 100, 125, then 150 %.
constexpr size_t oneHundredAndFiftyPercent = 3;

// The parameter events a host collected, by parameter.
struct Reported
{
    int gestureBegins = 0, gestureEnds = 0;
    std::vector<double> values;
};

std::map<clap_id, Reported> reportedIn (const ClapEventList& events)
{
    std::map<clap_id, Reported> reported;

    for (uint32_t i = 0; i < events.size(); ++i)
    {
        const auto& header = events[i];

        if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;

        if (header.type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto& event = reinterpret_cast<const clap_event_param_value_t&> (header);
            reported[event.param_id].values.push_back (event.value);
        }
        else if (header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header.type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto& event = reinterpret_cast<const clap_event_param_gesture_t&> (header);
            ++(header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? reported[event.param_id].gestureBegins
                                                              : reported[event.param_id].gestureEnds);
        }
    }

    return reported;
}
} // namespace


using ClapGui = ClapFixture;

TEST_F (ClapGui, OffersAnEmbeddedWindowOfThePlatformsWindowSystemOnly)
{
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->gui();
    ASSERT_NE (gui, nullptr);

    // One row expects a yes, the platform's own API embedded. The same API floating is refused,
    // which shows that both arguments count, and so are the three foreign APIs.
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

        PedalOnScreen::openWindow (hostWindowSize, window);
    }

    void TearDown() override
    {
        // After a skip the pointer is null and reset() does nothing.
        window.reset();
        ClapFixture::TearDown();
    }

    // Embeds the created GUI in the host's window and shows it.
    void embedAndShow (ClapHostedPlugin& plugin)
    {
        const auto parent = window->clapWindow();
        // A failed assertion leaves this helper only; the calling test goes on and still destroys
        // the GUI.
        ASSERT_TRUE (plugin.gui()->set_parent (&plugin.plugin(), &parent));
        ASSERT_TRUE (plugin.gui()->show (&plugin.plugin()));
        EXPECT_TRUE (runUntil (plugin, *window, [this] { return shownAtItsSize (*window); }))
            << "the GUI's window is not on screen at " << editorWidth << "x" << editorHeight;
    }

    void destroyAndCheckGone (ClapHostedPlugin& plugin)
    {
        plugin.destroyGui();
        EXPECT_TRUE (runUntil (plugin, *window, [this] { return gone (*window); })) << "the GUI's window stayed";
        // This condition never holds, so the loop runs its full 300 ms and the result is of no
        // interest. A timer that outlived the GUI gets its chance to fire while the window is
        // still open.
        runUntil (plugin, *window, [] { return false; }, afterwards);
    }

    // Clicks the panel for the keyboard, then presses the keys one at a time,
    // at a person's pace: the menu and its submenu open and take the keyboard
    // on the plug-in's event loop, and a key that came before them would go
    // to the panel.
    void useThePedalsMenu (ClapHostedPlugin& plugin, const std::vector<PedalOnScreen::Key>& keys)
    {
        window->clickEmbedded (barePanelX, barePanelY);
        runUntil (plugin, *window, [] { return false; }, settle);

        for (const auto key : keys)
        {
            window->pressKeys ({ key });
            runUntil (plugin, *window, [] { return false; }, settle);
        }
    }

    // Through the pedal's menu, in a host that takes the size or not.
    void chooseOneHundredAndFiftyPercent (ClapHost::Options options)
    {
        auto plugin = createPlugin (options);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));
        embedAndShow (*plugin);

        useThePedalsMenu (*plugin, PedalOnScreen::toSize (oneHundredAndFiftyPercent));
        EXPECT_TRUE (runUntil (*plugin, *window, [&] { return ! plugin->host().requests().resizeRequests.empty(); }));
        EXPECT_EQ (plugin->host().requests().resizeRequests, (std::vector<std::pair<uint32_t, uint32_t>> { { 602, 716 } }));

        const auto expected = options.takesResizeRequests ? std::make_pair (602u, 716u) : std::make_pair (editorWidth, editorHeight);
        EXPECT_TRUE (runUntil (*plugin, *window, [&] { return shownAt (*window, (int) expected.first, (int) expected.second); }))
            << "the GUI's window is not " << expected.first << "x" << expected.second;
        uint32_t width = 0, height = 0;
        EXPECT_TRUE (plugin->gui()->get_size (&plugin->plugin(), &width, &height));
        EXPECT_EQ (std::make_pair (width, height), expected);
        EXPECT_FALSE (plugin->gui()->can_resize (&plugin->plugin())) << "the user still cannot drag it to a size";

        // A host that could not follow after all gives back the old size.
        if (options.takesResizeRequests)
        {
            EXPECT_TRUE (plugin->gui()->set_size (&plugin->plugin(), editorWidth, editorHeight));
            EXPECT_TRUE (runUntil (*plugin, *window, [this] { return shownAtItsSize (*window); }));
        }

        destroyAndCheckGone (*plugin);
        forgetChosenSize();
    }

    // A size chosen in one test is the user's for the next.
    void forgetChosenSize()
    {
        std::filesystem::remove (PrivateConfigurationFolder::path() / "Vortelline" / "Pedal.settings");
    }

    static constexpr auto settle = std::chrono::milliseconds (300);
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
    // Setting the size it already has is accepted. 400 by 478, one off each way, is refused, and
    // the second get_size() shows that the refusal changed nothing.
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

// A refused createGui() must leave nothing behind that blocks the next one on the same instance.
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

// The request comes from the framework's own thread here, which CLAP allows.
TEST_F (ClapGuiOnScreenWithoutTimerSupport, ASizeFromThePedalsMenuIsAskedOfTheHost)
{
    ClapHost::Options withoutTimers;
    withoutTimers.timerSupport = false;
    chooseOneHundredAndFiftyPercent (withoutTimers);
}
#endif

TEST_F (ClapGuiOnScreen, ASizeFromThePedalsMenuIsAskedOfTheHostAndFollowsItsAnswer)
{
    for (const bool takes : { true, false })
    {
        SCOPED_TRACE (takes ? "a host that takes the size" : "a host that refuses it");
        ClapHost::Options options;
        options.takesResizeRequests = takes;
        chooseOneHundredAndFiftyPercent (options);
    }
}

TEST_F (ClapGuiOnScreen, APresetFromThePedalsMenuReachesTheHostAsFourGesturesAndSavesAsItsPresetFile)
{
    // Every control of "Rotary Hint" is away from its default.
    constexpr size_t presetIndex = 6;
    const auto& preset = FactoryPresets::all()[presetIndex];
    auto plugin = createPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->createGui (ClapHostWindow::api(), false));
    embedAndShow (*plugin);

    useThePedalsMenu (*plugin, PedalOnScreen::toPreset (presetIndex));
    ASSERT_TRUE (runUntil (*plugin, *window, [&] { return plugin->host().requests().flushRequests > 0; }))
        << "the plug-in never asked to be flushed";
    plugin->flush ({});
    const auto reported = reportedIn (plugin->outputEvents());

    const std::pair<const char*, double> expected[] {
        { "Rate", preset.rateHz }, { "Phaser Depth", preset.phaserDepthHz },
        { "Chorus Depth", preset.chorusDepthSeconds }, { "Color", preset.color ? 1.0 : 0.0 },
    };

    for (const auto& [name, value] : expected)
    {
        SCOPED_TRACE (name);
        const auto id = plugin->parameterId (name);
        ASSERT_TRUE (id);
        ASSERT_EQ (reported.count (*id), 1u);
        EXPECT_EQ (reported.at (*id).gestureBegins, 1);
        EXPECT_EQ (reported.at (*id).gestureEnds, 1);
        ASSERT_FALSE (reported.at (*id).values.empty());
        EXPECT_EQ ((float) reported.at (*id).values.back(), (float) value);
        EXPECT_EQ ((float) plugin->value (*id).value_or (NAN), (float) value);
    }

    EXPECT_EQ (reported.size(), 4u) << "a parameter besides the four was reported";

    // What the preset's file holds: the VST3 set to it as a host does.
    auto vst3 = createVst3Plugin();
    ASSERT_NE (vst3, nullptr);
    std::string error;
    ASSERT_TRUE (FactoryPresetParameters::apply (*vst3, preset, error)) << error;
    const auto fromFile = vst3->saveComponentState();
    EXPECT_EQ (plugin->saveState(), std::vector<uint8_t> (fromFile.begin(), fromFile.end()));

    destroyAndCheckGone (*plugin);
}
