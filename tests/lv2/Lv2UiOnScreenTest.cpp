// The editor as an LV2 UI: a host's window on a real X display holds it, the
// host drives its events through the idle interface, and the pedal's
// controls reach the host's ports. Without a display the tests skip, unless
// the test command asks for one (VORTELLINE_REQUIRE_DISPLAY).

#include "Lv2TestInstance.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <png.h>

#include "presets/FactoryPresets.h"
#include "tests/support/PrivateConfigurationFolder.h"

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// Registered while statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment and deletes it.
const auto* const registered = testing::AddGlobalTestEnvironment (new PrivateConfigurationFolder);

// The editor's size before any other size is chosen. The points below are pixels in the host's
// window at this size, so a change to the pedal's layout or scale has to be followed here.
constexpr int editorWidth = 401, editorHeight = 477;
constexpr int hostWindowSize = 600;
constexpr int ledX = 301, ledY = 273;
constexpr int footswitchX = 301, footswitchY = 333;
constexpr int rateKnobX = 343, rateKnobY = 114;
constexpr int barePanelX = 200, barePanelY = 450;
// X reports a wheel step as a press and release of a button: 4 is one step up.
constexpr unsigned int wheelUp = 4, leftButton = 1;
// An upper limit, not a delay: waiting ends as soon as the condition holds.
constexpr auto patience = std::chrono::seconds (5);

struct Rgb
{
    int red, green, blue;
};

struct PortWrite
{
    uint32_t port;
    float value;
};

// One end of a user's gesture on a port: grabbed is true when it begins and false when it ends.
struct Touch
{
    uint32_t port;
    bool grabbed;
};

// What the UI told its host.
struct HostSide
{
    std::vector<PortWrite> writes;
    std::vector<Touch> touches;
    std::vector<std::pair<int, int>> requestedSizes;
    // Set by a test before it asks for a size, to choose the answer resize() gives.
    bool refusesSizes = false;

    static void write (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        // Protocol 0 is a plain float for a control port. Anything else the UI sends is left out
        // of the record.
        if (protocol == 0 && size == sizeof (float))
            static_cast<HostSide*> (self)->writes.push_back ({ port, *static_cast<const float*> (buffer) });
    }

    // ui:resize answers 0 for a size taken.
    static int resize (LV2UI_Feature_Handle self, int width, int height)
    {
        auto& host = *static_cast<HostSide*> (self);
        // The request is recorded before it is answered, so refused sizes can be checked too.
        host.requestedSizes.emplace_back (width, height);
        return host.refusesSizes ? 1 : 0;
    }

    static void touch (LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
    {
        static_cast<HostSide*> (self)->touches.push_back ({ port, grabbed });
    }

    // Looks through the whole record, not just the latest write, so a value that was passed on the
    // way to another counts as well.
    bool wrote (uint32_t port, const std::function<bool (float)>& matches) const
    {
        return std::any_of (writes.begin(), writes.end(), [&] (const auto& w) { return w.port == port && matches (w.value); });
    }
};

// The virtual screen is 24-bit true colour: 8 bits a channel.
Rgb rgbAt (XImage& image, int x, int y)
{
    const auto pixel = XGetPixel (&image, x, y);
    // The shifts fit masks of 0xff0000, 0xff00 and 0xff: pixel 0xc83214 gives red 200, green 50,
    // blue 20.
    return { (int) ((pixel & image.red_mask) >> 16), (int) ((pixel & image.green_mask) >> 8), (int) (pixel & image.blue_mask) };
}

bool writePng (const std::string& path, XImage& image)
{
    auto* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    png_init_io (png, file);
    png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    // Three bytes a pixel without padding, so an image 401 pixels wide has rows of 1203 bytes. The
    // one buffer is filled again for each row.
    std::vector<png_byte> row ((size_t) image.width * 3);

    for (int y = 0; y < image.height; ++y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const auto rgb = rgbAt (image, x, y);
            row[(size_t) x * 3] = (png_byte) rgb.red;
            row[(size_t) x * 3 + 1] = (png_byte) rgb.green;
            row[(size_t) x * 3 + 2] = (png_byte) rgb.blue;
        }

        png_write_row (png, row.data());
    }

    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    // Closing flushes what is still buffered, so a disk that is full may show only here.
    return std::fclose (file) == 0;
}

class Lv2UiOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display the fixture's host and plug-in already exist, as they are members;
        // only the window and the UI are left out. GoogleTest calls TearDown() after a skip or
        // failure here as well.
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
        {
            if (std::getenv ("VORTELLINE_REQUIRE_DISPLAY") != nullptr)
                FAIL() << "no display to open the UI on";

            GTEST_SKIP() << "no display to open the UI on";
        }

        hostWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, hostWindowSize, hostWindowSize, 0, 0, 0);
        XMapWindow (display, hostWindow);
        // Waits until the server has handled the requests, so the window exists by the time its id
        // is given to the UI.
        XSync (display, False);
        // ui:parent carries the window's id itself in the pointer, not the address of a variable.
        // It can be filled in only now that the window exists, and must be before openUi().
        parentFeature.data = reinterpret_cast<void*> (static_cast<uintptr_t> (hostWindow));

        // A host has the plug-in running before anyone turns a knob.
        ASSERT_TRUE (plugin.isValid());
        plugin.process (testSignal (512, 48000.0), 512);
        ASSERT_TRUE (openUi());
    }

    void TearDown() override
    {
        // The order matters: cleanup is code in the library, so it comes before dlclose, and the
        // UI goes before the window that holds it. The plug-in instance, which the UI was given
        // access to, is a member and is destroyed after all of this.
        if (ui != nullptr)
            descriptor->cleanup (ui);

        // The library may be open without a UI, when no descriptor matched or instantiation
        // failed, so each step has its own check.
        if (library != nullptr)
            dlclose (library);

        if (display != nullptr)
        {
            XDestroyWindow (display, hostWindow);
            XCloseDisplay (display);
        }
    }

    // Does by hand what a host does to open a UI: finds it in the bundle's description, loads its
    // binary, picks the descriptor with the same URI and instantiates it. False if any step fails;
    // TearDown() then releases what was opened.
    bool openUi()
    {
        auto* uis = lilv_plugin_get_uis (host.plugin());
        const LilvUI* found = nullptr;
        const auto x11Class = host.uriNode (LV2_UI__X11UI);

        // If the bundle describes several X11 UIs, the last one is taken.
        LILV_FOREACH (uis, i, uis)
            if (lilv_ui_is_a (lilv_uis_get (uis, i), x11Class.get()))
                found = lilv_uis_get (uis, i);

        if (found == nullptr)
            return false;

        auto* binaryPath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (found)), nullptr);
        auto* bundlePath = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (found)), nullptr);
        // Copied into a string because the node belongs to the collection, which is freed before
        // the URI is compared. The two paths are allocations of their own and are freed
        // separately.
        const std::string uiUri = lilv_node_as_uri (lilv_ui_get_uri (found));
        library = dlopen (binaryPath, RTLD_NOW | RTLD_LOCAL);
        lilv_uis_free (uis);

        if (library == nullptr)
        {
            lilv_free (binaryPath);
            lilv_free (bundlePath);
            return false;
        }

        const auto getDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));

        // Descriptors are asked for by rising index until one has the URI or the library answers
        // null. Null therefore also means that no descriptor matched, and ui stays null.
        for (uint32_t index = 0; getDescriptor != nullptr && (descriptor = getDescriptor (index)) != nullptr; ++index)
            if (uiUri == descriptor->URI)
                break;

        if (descriptor != nullptr)
        {
            // The array ends with this block, but the features in it and the data they point to
            // are members, so they last as long as the UI does.
            const LV2_Feature* const features[] { &mapFeature, &parentFeature, &instanceFeature, &resizeFeature, &touchFeature,
                                                  &idleFeature, nullptr };
            // The address of hostSide is handed back to HostSide::write as its first argument. The
            // UI stores its window's id in widget.
            ui = descriptor->instantiate (descriptor, VORTELLINE_LV2_URI, bundlePath, HostSide::write, &hostSide, &widget, features);
            // Without the idle interface nothing would drive the UI's events, so a UI that lacks
            // it counts as not opened.
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        }

        lilv_free (binaryPath);
        lilv_free (bundlePath);
        return ui != nullptr && idle != nullptr;
    }

    // Drives the UI as a host does, until the condition holds or patience runs out.
    bool pumpUntil (const std::function<bool()>& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + patience;

        while (std::chrono::steady_clock::now() < giveUp)
        {
            // The UI does its work inside this call, on the test's own thread, so what it writes
            // to hostSide needs no lock. The condition is looked at only after at least one such
            // call.
            idle->idle (ui);

            // Events for the test's own connection are read and dropped, to keep its queue from
            // growing.
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }

            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return false;
    }

    void pumpFor (std::chrono::milliseconds duration)
    {
        const auto until = std::chrono::steady_clock::now() + duration;
        // For waits without an event to look for, such as showing that nothing happens.
        // pumpUntil() still ends it after patience, so a duration above 5 seconds would be cut
        // short.
        pumpUntil ([until] { return std::chrono::steady_clock::now() >= until; });
    }

    Rgb pixelAt (int x, int y)
    {
        // Reading the host's window takes in the windows inside it, so this sees what the UI has
        // drawn there.
        auto* image = XGetImage (display, hostWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        const auto rgb = rgbAt (*image, 0, 0);
        XDestroyImage (image);
        return rgb;
    }

    // The gap between the two limits keeps a fading LED from passing for either: a red of 160 is
    // neither lit nor dark, and pumpUntil() goes on waiting.
    bool ledIsLit() { return pixelAt (ledX, ledY).red > 200; }
    bool ledIsDark() { return pixelAt (ledX, ledY).red < 120; }

    void pressAt (int x, int y, unsigned int button)
    {
        int screenX = 0, screenY = 0;
        Window child {};
        // XTest moves the pointer in screen coordinates, and the window need not be at the
        // screen's corner: with the window at 10, 20 the point 301, 333 becomes 311, 353.
        XTranslateCoordinates (display, hostWindow, DefaultRootWindow (display), x, y, &screenX, &screenY, &child);
        XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
        XSync (display, False);
        // The UI gets time to see the pointer arrive over the control before the button goes down.
        pumpFor (std::chrono::milliseconds (100));
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XSync (display, False);
    }

    // Keys pressed and released one after the other, to the window with the focus.
    void pressKeys (std::initializer_list<KeySym> keys)
    {
        for (const auto key : keys)
        {
            // XTest sends physical keys, so the symbol is looked up in the server's current
            // keyboard layout.
            const auto code = XKeysymToKeycode (display, key);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
        }

        // This only makes sure the server has the keys. The UI acts on them when it is next
        // pumped.
        XSync (display, False);
    }

    // The size of the window the UI gave its host.
    std::pair<int, int> editorWindowSize()
    {
        XWindowAttributes attributes {};

        // 0 by 0 matches no size a test expects, so a missing window shows up as a failed
        // comparison.
        if (widget == nullptr || XGetWindowAttributes (display, (Window) reinterpret_cast<uintptr_t> (widget), &attributes) == 0)
            return { 0, 0 };

        return { attributes.width, attributes.height };
    }

    // Tests name ports by symbol, while the UI's writes and touches carry the index.
    uint32_t portIndex (const std::string& symbol) const { return lilv_port_get_index (host.plugin(), host.port (symbol)); }

    // Members are built in this order and later ones use earlier ones: the plug-in needs the host,
    // resize and touch need the address of hostSide, and instanceFeature needs the running
    // plug-in's handle.
    Lv2TestHost host { VORTELLINE_LV2_BUNDLE_PATH, VORTELLINE_LV2_URI };
    // Runs in these tests are 512 samples, the most this instance is promised.
    Lv2TestInstance plugin { host, 48000.0, 512 };
    Display* display = nullptr;
    Window hostWindow {};
    HostSide hostSide;

    LV2UI_Resize resize { &hostSide, HostSide::resize };
    LV2UI_Touch touch { &hostSide, HostSide::touch };
    LV2_Feature mapFeature { LV2_URID__map, host.uridMap() };
    LV2_Feature parentFeature { LV2_UI__parent, nullptr };
    // Gives the UI the plug-in's own handle, which works because both are loaded into this
    // process.
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.lilvInstance()) };
    LV2_Feature resizeFeature { LV2_UI__resize, &resize };
    LV2_Feature touchFeature { LV2_UI__touch, &touch };
    LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };

    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};
} // namespace

TEST_F (Lv2UiOnScreen, ShowsThePedalInTheHostsWindowAtItsOwnSize)
{
    EXPECT_NE (widget, nullptr);
    // Comparing the whole list also shows that the size was asked for exactly once.
    EXPECT_EQ (hostSide.requestedSizes, (std::vector<std::pair<int, int>> { { editorWidth, editorHeight } }));
    // Drawing happens while the UI is pumped, so the screenshot has to wait until the LED is seen.
    ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); })) << "the engaged pedal's LED never showed";

    auto* image = XGetImage (display, hostWindow, 0, 0, editorWidth, editorHeight, AllPlanes, ZPixmap);
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (writePng (VORTELLINE_LV2_SCREENSHOT, *image)) << VORTELLINE_LV2_SCREENSHOT;
    XDestroyImage (image);
}

TEST_F (Lv2UiOnScreen, TheFootswitchSwitchesTheHostsEnabledPort)
{
    // The pedal must be drawn and engaged first, or the press could come too early and a dark LED
    // would prove nothing.
    ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); }));
    const auto enabled = portIndex ("enabled");

    pressAt (footswitchX, footswitchY, leftButton);
    ASSERT_TRUE (pumpUntil ([&] { return hostSide.wrote (enabled, [] (float v) { return v == 0.0f; }); }))
        << "the footswitch never wrote the enabled port";
    EXPECT_TRUE (pumpUntil ([this] { return ledIsDark(); }));

    // One press is one gesture: a grab, then a release. More entries would mean that the switch
    // fired twice or another control was touched.
    ASSERT_EQ (hostSide.touches.size(), 2u);
    EXPECT_EQ (hostSide.touches[0].port, enabled);
    EXPECT_TRUE (hostSide.touches[0].grabbed);
    EXPECT_FALSE (hostSide.touches[1].grabbed);

    // The plug-in runs before the host has passed the port on, and after: the
    // pedal stays bypassed either way.
    const auto input = testSignal (512, 48000.0);

    // 1 stands for a host that has not yet passed the UI's 0 on, and 0 for one that has.
    for (const auto portValue : { 1.0f, 0.0f })
    {
        SCOPED_TRACE ("enabled port " + std::to_string (portValue));
        plugin.setControl ("enabled", portValue);
        // Equal sample for sample: a bypassed pedal may not change even the last bit.
        EXPECT_EQ (plugin.process (input, 512), input);
        pumpFor (std::chrono::milliseconds (200));
        EXPECT_TRUE (ledIsDark());
    }
}

TEST_F (Lv2UiOnScreen, TurningAKnobWritesItsPortAndTheHostsRunDoesNotUndoIt)
{
    ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); }));
    const auto rate = portIndex ("RT");
    const auto rateDefault = plugin.control ("RT");

    // One wheel step up has to raise the value, so the test needs a default below the knob's
    // maximum.
    pressAt (rateKnobX, rateKnobY, wheelUp);
    ASSERT_TRUE (pumpUntil ([&] { return hostSide.wrote (rate, [&] (float v) { return v > rateDefault; }); }))
        << "the knob never wrote its port";

    // A run before the host has passed the new value on keeps the knob where it is.
    const auto turned = hostSide.writes.back().value;
    const auto writesBefore = hostSide.writes.size();
    // The rate port still holds the default during this run. If the editor took that for a change
    // made by the host, the knob would jump back and a further write would appear.
    plugin.process (testSignal (512, 48000.0), 512);
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (hostSide.writes.size(), writesBefore) << "the knob moved back: " << hostSide.writes.back().value;

    // Now the host catches up. The port agrees with the knob, and this must not cause a write
    // either.
    plugin.setControl ("RT", turned);
    plugin.process (testSignal (512, 48000.0), 512);
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (hostSide.writes.size(), writesBefore);
}

// The host owns the ports: what it writes to them (its own bypass button,
// its generic controls, automation while stopped) shows in the pedal, and is
// not written back as if the user had done it.
TEST_F (Lv2UiOnScreen, WhatTheHostWritesToAPortShowsInThePedal)
{
    ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); }));
    const auto enabled = portIndex ("enabled");

    struct Step { float enabled; bool lit; };
    // Off comes first because the pedal starts lit: each step then needs a visible change, where a
    // first step to 1 would pass without any.
    const Step steps[] { { 0.0f, false }, { 1.0f, true } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("enabled port " + std::to_string (step.enabled));
        // Format 0 means a plain float, as in HostSide::write.
        descriptor->port_event (ui, enabled, sizeof (float), 0, &step.enabled);
        EXPECT_TRUE (pumpUntil ([&] { return step.lit ? ledIsLit() : ledIsDark(); }));
    }

    // The message is put together only when the check fails, so there is a first write to name.
    EXPECT_TRUE (hostSide.writes.empty()) << hostSide.writes.size() << " writes, the first to port " << hostSide.writes[0].port;
}

// The pedal's menu holds "Size" first and "Presets" second for a host that
// offers ui:resize.
TEST_F (Lv2UiOnScreen, APresetFromThePedalsMenuWritesTheFourPortsEachTouchedAndPlaysAsTheBundlesPreset)
{
    // Every control of "Rotary Hint" is away from its default.
    constexpr int presetIndex = 6;
    const auto& preset = FactoryPresets::all()[presetIndex];
    ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); }));

    // A click on bare panel touches no control, so the ports' records stay empty until the preset
    // is chosen.
    pressAt (barePanelX, barePanelY, leftButton);
    pumpFor (std::chrono::milliseconds (200));
    // Menu opens the menu, the first Down reaches "Size", the second "Presets", and Right opens
    // that submenu on its first entry.
    pressKeys ({ XK_Menu, XK_Down, XK_Down, XK_Right });

    // Six steps down from entry 0 reach entry 6, so the submenu has to list the presets in the
    // order of FactoryPresets::all().
    for (int i = 0; i < presetIndex; ++i)
        pressKeys ({ XK_Down });

    pressKeys ({ XK_Return });

    const std::pair<const char*, float> expected[] {
        { "RT", preset.rateHz }, { "PD", preset.phaserDepthHz }, { "CD", preset.chorusDepthSeconds }, { "CLR", preset.color ? 1.0f : 0.0f },
    };

    for (const auto& [symbol, value] : expected)
    {
        SCOPED_TRACE (symbol);
        const auto port = portIndex (symbol);
        // A plain copy, because a lambda in C++17 may not capture a name from a structured
        // binding.
        const auto wanted = value;
        EXPECT_TRUE (pumpUntil ([&] { return hostSide.wrote (port, [&] (float v) { return v == wanted; }); }))
            << "the port was not written the preset's value";

        // Only this port's touches are gathered, so the order in which the four ports are written
        // is left open. Each must be grabbed and released exactly once.
        std::vector<bool> grabs;

        for (const auto& touch : hostSide.touches)
            if (touch.port == port)
                grabs.push_back (touch.grabbed);

        EXPECT_EQ (grabs, (std::vector<bool> { true, false }));

        // The host passes what was written on to the plug-in's port.
        plugin.setControl (symbol, value);
    }

    const auto input = testSignal (512, 48000.0);
    // The plug-in runs once with the new port values before its state is saved.
    plugin.process (input, 512);
    auto* saved = plugin.saveState();
    ASSERT_NE (saved, nullptr);

    const auto presets = host.presetUrisByLabel();
    // The label has to be in the bundle, or at() below would throw.
    ASSERT_EQ (presets.count (preset.name), 1u);
    auto* fromBundle = lilv_state_new_from_world (host.world(), host.uridMap(), host.uriNode (presets.at (preset.name)).get());
    ASSERT_NE (fromBundle, nullptr);

    // Two new instances, because the one played so far carries the history of its earlier runs.
    // Started alike, these can differ only through the states they are given.
    Lv2TestInstance restoredSaved { host, 48000.0, 512 }, restoredPreset { host, 48000.0, 512 };
    restoredSaved.restoreState (saved);
    restoredPreset.restoreState (fromBundle);

    for (const auto& [symbol, value] : expected)
        EXPECT_EQ (restoredSaved.control (symbol), value) << symbol;

    // An exact comparison of the sound also covers the plug-in's own part of the state, which the
    // port values above do not show.
    EXPECT_EQ (restoredSaved.process (input, 512), restoredPreset.process (input, 512));
    lilv_state_free (saved);
    lilv_state_free (fromBundle);
}

// A size from the pedal's menu is asked of the host through ui:resize; the
// pedal takes it when the host does, and stays as it was when it refuses.
TEST_F (Lv2UiOnScreen, ASizeFromThePedalsMenuIsAskedOfTheHostAndFollowsItsAnswer)
{
    // Steps down from the submenu's first entry, so the fourth size in the list.
    constexpr int oneHundredAndFiftyPercent = 3;
    // One and a half times 401 by 477 is 601.5 by 715.5, rounded up.
    constexpr int widthAtOneHundredAndFifty = 602, heightAtOneHundredAndFifty = 716;

    // Refusal comes first since it leaves the pedal at its normal size, where the LED and panel
    // points still fit for the second round. After an accepted size they would not.
    for (const auto refuses : { true, false })
    {
        SCOPED_TRACE (refuses ? "a host that refuses" : "a host that takes it");
        ASSERT_TRUE (pumpUntil ([this] { return ledIsLit(); }));
        hostSide.refusesSizes = refuses;
        // Drops the request made when the UI opened and the one from the round before, so just one
        // is expected below.
        hostSide.requestedSizes.clear();

        pressAt (barePanelX, barePanelY, leftButton);
        pumpFor (std::chrono::milliseconds (200));
        pressKeys ({ XK_Menu, XK_Down, XK_Right });

        for (int i = 0; i < oneHundredAndFiftyPercent; ++i)
            pressKeys ({ XK_Down });

        pressKeys ({ XK_Return });

        EXPECT_TRUE (pumpUntil ([this] { return ! hostSide.requestedSizes.empty(); })) << "the host was never asked";
        EXPECT_EQ (hostSide.requestedSizes,
                   (std::vector<std::pair<int, int>> { { widthAtOneHundredAndFifty, heightAtOneHundredAndFifty } }));

        const auto expectedWidth = refuses ? editorWidth : widthAtOneHundredAndFifty;
        const auto expectedHeight = refuses ? editorHeight : heightAtOneHundredAndFifty;
        // The window's attributes give its full size, even though at 602 by 716 it reaches beyond
        // the host's window of 600.
        EXPECT_TRUE (pumpUntil ([&] { return editorWindowSize() == std::make_pair (expectedWidth, expectedHeight); }))
            << "the pedal's window is " << editorWindowSize().first << "x" << editorWindowSize().second;
    }

    // Keeps what the pedal stored here from reaching tests that run later. The path lies in the
    // private configuration folder, not in the user's own.
    std::filesystem::remove (PrivateConfigurationFolder::path() / "Vortelline" / "Pedal.settings");
}
