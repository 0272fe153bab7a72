// The pedal's view as a host shows it: attached to a window of the host's,
// in a frame of the host's, driven with the mouse and keys a user has, and
// reporting its changes to the host's component handler. Without a display
// the tests skip, unless the test command asks for one
// (VORTELLINE_REQUIRE_DISPLAY).

#include "ClapHostWindow.h"
#include "FactoryPresetParameters.h"
#include "HostFixture.h"
#include "RecordingComponentHandler.h"
#include "RecordingPlugFrame.h"
#include "Vst3PresetFile.h"

#include "presets/FactoryPresets.h"
#include "support/PedalOnScreen.h"
#include "support/PrivateConfigurationFolder.h"

#include <pluginterfaces/gui/iplugview.h>

#include <filesystem>
#include <functional>

using namespace Steinberg;

namespace
{
const auto* const registered = testing::AddGlobalTestEnvironment (new PrivateConfigurationFolder);

constexpr int editorWidth = 401, editorHeight = 477;
// Room for the pedal at 150 %, 602 x 716.
constexpr int hostWindowSize = 750;
constexpr int barePanelX = 200, barePanelY = 450;
constexpr auto patience = std::chrono::seconds (10);
constexpr auto settle = std::chrono::milliseconds (300);
constexpr auto pollInterval = std::chrono::milliseconds (10);

#if defined(_WIN32)
const FIDString platformType = kPlatformTypeHWND;
#else
const FIDString platformType = kPlatformTypeX11EmbedWindowID;
#endif

// 75, 100, 125, then 150 %.
constexpr size_t oneHundredAndFiftyPercent = 3;

std::pair<int, int> sizeOf (IPlugView& view)
{
    ViewRect size {};
    view.getSize (&size);
    return { size.getWidth(), size.getHeight() };
}

class Vst3EditorOnScreen : public HostFixture
{
protected:
    void SetUp() override
    {
        PedalOnScreen::openWindow (hostWindowSize, window);

        if (window == nullptr)
            return;

        plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);
        plugin->controller().setComponentHandler (&handler);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->controller().setComponentHandler (nullptr);

        plugin.reset();
        window.reset();
        forgetChosenSize();
    }

    // A size chosen in one test is the user's for the next.
    static void forgetChosenSize()
    {
        std::filesystem::remove (PrivateConfigurationFolder::path() / "Vortelline" / "Pedal.settings");
    }

    IPtr<IPlugView> createView() const { return owned (plugin->controller().createView (Vst::ViewType::kEditor)); }

    // Attached in the frame, as a host opens the plug-in's window.
    void open (IPlugView& view, RecordingPlugFrame& frame)
    {
        ASSERT_EQ (view.setFrame (&frame), kResultOk);
        ASSERT_EQ (view.attached (window->nativeHandle(), platformType), kResultOk);
        EXPECT_TRUE (runUntil (frame, [this] { return shownAt (editorWidth, editorHeight); })) << "the view is not on screen";
    }

    void close (IPlugView& view, RecordingPlugFrame& frame)
    {
        EXPECT_EQ (view.removed(), kResultOk);
        runUntil (frame, [] { return false; }, settle);
        view.setFrame (nullptr);
    }

    bool runUntil (RecordingPlugFrame& frame, const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool held = false;

        window->runEventLoop (pollInterval, [&] {
            frame.dispatch();
            held = condition();
            return ! held && std::chrono::steady_clock::now() < deadline;
        });

        return held;
    }

    bool shownAt (int width, int height) const
    {
        const auto child = window->embeddedChild();
        return child && child->shown && child->width == width && child->height == height;
    }

    // Clicks the panel for the keyboard, then presses the keys one at a time,
    // at a person's pace: the menu and its submenu open and take the keyboard
    // on the plug-in's event loop, and a key that came before them would go
    // to the panel.
    void useThePedalsMenu (RecordingPlugFrame& frame, const std::vector<PedalOnScreen::Key>& keys)
    {
        window->clickEmbedded (barePanelX, barePanelY);
        runUntil (frame, [] { return false; }, settle);

        for (const auto key : keys)
        {
            window->pressKeys ({ key });
            runUntil (frame, [] { return false; }, settle);
        }
    }

    std::optional<Vst::ParamID> parameterTitled (const std::string& title) const
    {
        for (const auto& info : plugin->parameterInfos())
            if (toUtf8 (info.title) == title)
                return info.id;

        return std::nullopt;
    }

    std::unique_ptr<ClapHostWindow> window;
    std::unique_ptr<Vst3Plugin> plugin;
    RecordingComponentHandler handler;
};
} // namespace

TEST_F (Vst3EditorOnScreen, ASizeFromThePedalsMenuIsAskedOfTheFrameAndFollowsItsAnswer)
{
    for (const bool takes : { true, false })
    {
        SCOPED_TRACE (takes ? "a frame that takes the size" : "a frame that refuses it");
        auto view = createView();
        ASSERT_NE (view, nullptr);
        RecordingPlugFrame frame (*view, takes);
        open (*view, frame);

        // The framework asks for the size it has as it attaches.
        const auto asked = frame.requests().size();
        useThePedalsMenu (frame, PedalOnScreen::toSize (oneHundredAndFiftyPercent));
        ASSERT_TRUE (runUntil (frame, [&] { return frame.requests().size() > asked; })) << "the view asked for no size";

        const auto expected = takes ? std::make_pair (602, 716) : std::make_pair (editorWidth, editorHeight);
        auto requests = frame.requests();
        requests.erase (requests.begin(), requests.begin() + (std::ptrdiff_t) asked);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (std::make_pair (requests[0].width, requests[0].height), std::make_pair (602, 716));
        EXPECT_EQ (std::make_pair (requests[0].widthBefore, requests[0].heightBefore), std::make_pair (editorWidth, editorHeight))
            << "asked during resizeView, the view must still give its old size";
        EXPECT_EQ (std::make_pair (requests[0].widthAfter, requests[0].heightAfter), expected);
        EXPECT_EQ (sizeOf (*view), expected);
        EXPECT_TRUE (runUntil (frame, [&] { return shownAt (expected.first, expected.second); }))
            << "the pedal's window is not " << expected.first << "x" << expected.second;
        EXPECT_NE (view->canResize(), kResultTrue) << "the user still cannot drag it to a size";

        close (*view, frame);
        view = nullptr;

        // The size taken is the user's: the next view opens at it.
        auto next = createView();
        ASSERT_NE (next, nullptr);
        EXPECT_EQ (sizeOf (*next), expected);
        forgetChosenSize();
    }
}

TEST_F (Vst3EditorOnScreen, APresetFromThePedalsMenuReachesTheHostAsFourGesturesAndSavesAsItsPresetFile)
{
    // Every control of "Rotary Hint" is away from its default.
    constexpr size_t presetIndex = 6;
    const auto& preset = FactoryPresets::all()[presetIndex];
    auto view = createView();
    ASSERT_NE (view, nullptr);
    RecordingPlugFrame frame (*view, true);
    open (*view, frame);

    useThePedalsMenu (frame, PedalOnScreen::toPreset (presetIndex));
    ASSERT_TRUE (runUntil (frame, [this] { return handler.edits().size() >= 4; })) << "the host heard of no change";

    const auto edits = handler.edits();
    EXPECT_EQ (edits.size(), 4u) << "a parameter besides the four was edited";

    for (const auto* title : { "Rate", "Phaser Depth", "Chorus Depth", "Color" })
    {
        SCOPED_TRACE (title);
        const auto id = parameterTitled (title);
        ASSERT_TRUE (id);
        ASSERT_EQ (edits.count (*id), 1u);
        const auto& edit = edits.at (*id);
        EXPECT_EQ (edit.begins, 1);
        EXPECT_EQ (edit.ends, 1);
        EXPECT_EQ (edit.valuesOutsideAGesture, 0);
        ASSERT_FALSE (edit.values.empty());
        EXPECT_EQ (plugin->controller().getParamNormalized (*id), edit.values.back()) << "the host reads back another value";
    }

    const auto held = FactoryPresetParameters::readFromState (*plugin);
    ASSERT_TRUE (held);
    EXPECT_EQ (held->rateHz, preset.rateHz);
    EXPECT_EQ (held->phaserDepthHz, preset.phaserDepthHz);
    EXPECT_EQ (held->chorusDepthSeconds, preset.chorusDepthSeconds);
    EXPECT_EQ (held->color, preset.color);

    // What vortelline-render --preset plays and saves: the preset's file loaded.
    std::vector<char> file;
    const auto path = std::filesystem::path (testPathOr ("VORTELLINE_TEST_PRESET_DIR", VORTELLINE_FACTORY_PRESET_DIR))
                    / FactoryPresets::fileNameOf (preset);
    ASSERT_TRUE (Vst3PresetFile::readFile (path.string(), file)) << path;
    auto fromFile = createPlugin();
    ASSERT_NE (fromFile, nullptr);
    std::string error;
    ASSERT_TRUE (Vst3PresetFile::load (*fromFile, file, error)) << error;
    EXPECT_EQ (plugin->saveComponentState(), fromFile->saveComponentState());

    close (*view, frame);
}
