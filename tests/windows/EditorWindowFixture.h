#pragma once

#include "FactoryPresetParameters.h"
#include "Vst3EditorWindow.h"
#include "WindowPicture.h"
#include "host/HostFixture.h"

#include <cmath>
#include <cstdlib>

// The plug-in's editor in a window of the host's own, as a Windows host
// shows it, with the thread running the window's messages while a test
// waits. Without a display the tests skip, unless the test command asks for
// one (VORTELLINE_REQUIRE_DISPLAY).
class EditorWindowFixture : public HostFixture
{
protected:
    static constexpr std::chrono::milliseconds settlingTime { 300 };
    static constexpr std::chrono::milliseconds patience { 2000 };

    void SetUp() override
    {
        // The window's thread is in a COM apartment, as a host's is: UI
        // Automation's providers are COM objects.
        OleInitialize (nullptr);
        plugin = createPlugin();
        ASSERT_NE (plugin, nullptr);

        std::string error;
        window = Vst3EditorWindow::open (plugin->controller(), error);

        if (window == nullptr)
        {
            if (std::getenv ("VORTELLINE_REQUIRE_DISPLAY") != nullptr)
                FAIL() << error;

            GTEST_SKIP() << error;
        }

        window->runMessagesFor (settlingTime);
    }

    void TearDown() override
    {
        if (window != nullptr)
            EXPECT_TRUE (window->close());

        window.reset();
        plugin.reset();
        OleUninitialize();
    }

    Steinberg::Vst::ParamID idOf (const std::string& title) const
    {
        for (const auto& info : plugin->parameterInfos())
            if (toUtf8 (info.title) == title)
                return info.id;

        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }

    // A host speaks to the plug-in in normalised values, as automation does.
    void setNormalisedValue (const std::string& title, double normalised)
    {
        plugin->controller().setParamNormalized (idOf (title), normalised);
    }

    // The four controls set to values in their own units, and read back in
    // them from the state the plug-in saves.
    void setValues (const FactoryPreset& values)
    {
        std::string error;
        ASSERT_TRUE (FactoryPresetParameters::apply (*plugin, values, error)) << error;
    }

    FactoryPreset values() const
    {
        return FactoryPresetParameters::readFromState (*plugin).value_or (FactoryPreset {});
    }

    double normalisedValueOf (const std::string& title) const
    {
        return plugin->controller().getParamNormalized (idOf (title));
    }

    // A point on a knob's white pointer for a normalised value: the pointer
    // turns 288 degrees through the top, from 216 degrees clockwise from
    // twelve o'clock, and runs from 5.8 to 23.1 pixels out from the centre.
    static POINT pointerPoint (double centreX, double centreY, double normalised)
    {
        constexpr double pi = 3.14159265358979;
        constexpr double startAngle = 1.2 * pi, sweep = 1.6 * pi, distanceFromCentre = 15.0;
        const auto angle = startAngle + sweep * normalised;
        // The pixel the point falls in.
        return { (LONG) std::floor (centreX + distanceFromCentre * std::sin (angle)),
                 (LONG) std::floor (centreY - distanceFromCentre * std::cos (angle)) };
    }

    // Whether the window shows the knob's pointer where the parameter's
    // value puts it, waiting a moment for the window to be painted, or as
    // it is painted now.
    bool showsPointerAt (double centreX, double centreY, double normalised)
    {
        return window->runMessagesUntil ([&] { return showsPointerNowAt (centreX, centreY, normalised); }, patience);
    }

    bool showsPointerNowAt (double centreX, double centreY, double normalised) const
    {
        const auto point = pointerPoint (centreX, centreY, normalised);
        return WindowPicture::of (window->pluginWindow()).isBrighterThan (point.x, point.y, pointerBrightness);
    }

    // The anti-aliased pointer crosses the pixel: mostly white; the panel and
    // the knob's body are far darker.
    static constexpr int pointerBrightness = 150;

    std::unique_ptr<Vst3Plugin> plugin;
    std::unique_ptr<Vst3EditorWindow> window;
};
