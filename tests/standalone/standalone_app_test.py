#!/usr/bin/python3
"""Starts the standalone application on a virtual X screen of its own, with
no audio device or with ALSA's null device, and checks what a user sees and
keeps: the pedal in its window, the word that no device is available, a clean
exit on each kind of quit request, and the settings file of the next run.

Usage: standalone_app_test.py APPLICATION SCREENSHOT_PNG REFERENCE_PNG"""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from Xlib import X, XK, Xatom, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from standalone_settings import (NO_AUDIO_DEVICE, NULL_AUDIO_DEVICE, SETTINGS_IN_DEFAULT_FOLDER,  # noqa: E402
                                 read_settings, saved_audio_setup, state_parameters, state_with_parameters,
                                 write_settings)
from virtual_screen import mean_difference, stand_in_for_window_manager, start_virtual_screen, take_screenshot  # noqa: E402

SCREEN = "800x700x24"
WINDOW_TITLE = "Vortelline"
EDITOR_SIZE = (401, 477)
BANNER_HEIGHT = 30
NO_DEVICE_MESSAGE = "No audio device is available"
SHOWN_TIMEOUT_SECONDS = 60
QUIT_TIMEOUT_SECONDS = 30
POLL_SECONDS = 0.1
MENU_SETTLE_SECONDS = 0.5
# The window is drawn by the same software renderer as the reference, so
# only an area not yet painted or a different picture comes near this mean
# difference per colour channel (0..255).
LARGEST_MEAN_DIFFERENCE = 2.0
# Points of the pedal, in its own pixels: the footswitch, the LED that is
# lit while the effect is on, and bare panel.
FOOTSWITCH = (301, 333)
LED = (301, 273)
BARE_PANEL = (200, 450)
LIT_LED_LEAST_RED = 200
DARK_LED_MOST_RED = 120
# The pedal's menu from the keyboard: the menu key, then "Size" (its first
# item) or "Presets" (its second), into it, and down to the item.
SIZES = {75: (301, 358), 100: (401, 477), 125: (501, 596), 150: (602, 716), 200: (802, 954)}


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def keys_to_size(percent):
    return ["Menu", "Down", "Right"] + ["Down"] * list(SIZES).index(percent) + ["Return"]


def keys_to_preset(index):
    return ["Menu", "Down", "Down", "Right"] + ["Down"] * index + ["Return"]


# "Rotary Hint": every control away from its default.
ROTARY_HINT = (6, {"RT": 6.0, "PD": 1200.0, "CD": 0.00125, "CLR": 1.0})
PREFERENCES_IN_DEFAULT_FOLDER = ".config/Vortelline/Pedal.settings"
# A pedal drawn at another size is compared with the reference shrunk to it;
# the two resamplings differ more than two drawings at one size do.
LARGEST_MEAN_DIFFERENCE_RESIZED = 8.0


class Run:
    """One run of the application: its window while it is up, then its exit."""

    def __init__(self, test, environment, arguments=(), pedal_size=SIZES[100]):
        self.test = test
        self.connection = test.connection
        self.pedal_size = pedal_size
        self.process = subprocess.Popen([test.application, *arguments], env=environment, cwd=environment["HOME"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.window = self.wait_for_window()
        self.bounds = None
        self.pedal_origin = None
        self.screenshot = self.wait_for_pedal()

    def wait_for_window(self):
        deadline = time.monotonic() + SHOWN_TIMEOUT_SECONDS
        while time.monotonic() < deadline and self.process.poll() is None:
            for window in self.connection.screen().root.query_tree().children:
                if window.get_attributes().map_state == X.IsViewable and self.title(window) == WINDOW_TITLE \
                        and self.process_id(window) == self.process.pid:
                    return window
            time.sleep(POLL_SECONDS)
        self.stop()
        self.test.fail(f"no window came up; the application said: {self.process.stderr.read()}")

    @staticmethod
    def title(window):
        # JUCE names its windows in UTF-8, a type python-xlib's own reader
        # of the name passes over.
        name = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        return name.value.decode() if name is not None else None

    def process_id(self, window):
        pid = window.get_full_property(self.connection.intern_atom("_NET_WM_PID"), Xatom.CARDINAL)
        return pid.value[0] if pid is not None else None

    def wait_for_pedal(self):
        """The window's picture once the pedal is drawn at its bottom,
        within the window's frame. The window is mapped before it takes its
        size and place."""
        deadline = time.monotonic() + SHOWN_TIMEOUT_SECONDS
        while True:
            geometry = self.window.get_geometry()
            self.bounds = (geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height)
            window = take_screenshot(self.test.display).crop(self.bounds)
            width, height = self.pedal_size
            frame = (window.width - width) // 2
            pedal = window.crop((frame, window.height - frame - height, frame + width, window.height - frame))
            if self.pedal_size == EDITOR_SIZE:
                difference, largest = mean_difference(pedal, self.test.reference), LARGEST_MEAN_DIFFERENCE
            else:
                difference = mean_difference(pedal, self.test.reference.resize(self.pedal_size, Image.LANCZOS))
                largest = LARGEST_MEAN_DIFFERENCE_RESIZED
            if difference < largest:
                self.pedal_origin = (self.bounds[0] + frame, self.bounds[1] + window.height - frame - height)
                return window
            if time.monotonic() > deadline:
                self.stop()
                self.test.fail(f"the window does not show the pedal: mean difference {difference:.2f} of 255")
            time.sleep(POLL_SECONDS)

    def screen_point(self, pedal_point):
        return self.pedal_origin[0] + pedal_point[0], self.pedal_origin[1] + pedal_point[1]

    def click(self, pedal_point):
        """A click of the first mouse button, as the pointer device makes it."""
        x, y = self.screen_point(pedal_point)
        xtest.fake_input(self.connection, X.MotionNotify, x=x, y=y)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def press(self, key_names):
        """Keys as the keyboard gives them, to the window with the focus."""
        for name in key_names:
            code = self.connection.keysym_to_keycode(XK.string_to_keysym(name))
            xtest.fake_input(self.connection, X.KeyPress, code)
            xtest.fake_input(self.connection, X.KeyRelease, code)
        self.connection.sync()

    def use_the_pedals_menu(self, key_names):
        """The bare panel clicked for the keyboard, then through the menu."""
        self.click(BARE_PANEL)
        time.sleep(MENU_SETTLE_SECONDS)
        self.press(key_names)
        time.sleep(MENU_SETTLE_SECONDS)

    def window_size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def wait_for_window_size(self, size):
        deadline = time.monotonic() + SHOWN_TIMEOUT_SECONDS
        while self.window_size() != size:
            if time.monotonic() > deadline:
                self.stop()
                self.test.fail(f"the window is {self.window_size()}, not {size}")
            time.sleep(POLL_SECONDS)

    def led_red(self):
        return take_screenshot(self.test.display).getpixel(self.screen_point(LED))[0]

    def wait_for_led(self, lit):
        deadline = time.monotonic() + SHOWN_TIMEOUT_SECONDS
        while True:
            red = self.led_red()
            if (red >= LIT_LED_LEAST_RED) if lit else (red <= DARK_LED_MOST_RED):
                return
            if time.monotonic() > deadline:
                self.stop()
                self.test.fail(f"the LED did not go {'on' if lit else 'off'}: red {red}")
            time.sleep(POLL_SECONDS)

    def height(self):
        return self.bounds[3] - self.bounds[1]

    def icon(self):
        """The window's icon as the taskbar reads it: width, height, then one
        ARGB value a pixel."""
        icon = self.window.get_full_property(self.connection.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        return list(icon.value) if icon is not None else []

    def request_quit(self, how):
        if how == "close":
            # What a window manager sends when the user closes the window, to
            # a window that says it takes it.
            protocols = self.connection.intern_atom("WM_PROTOCOLS")
            delete_window = self.connection.intern_atom("WM_DELETE_WINDOW")
            taken = self.window.get_full_property(protocols, Xatom.ATOM)
            self.test.assertIn(delete_window, taken.value if taken is not None else [])
            message = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                                   data=(32, [delete_window, X.CurrentTime, 0, 0, 0]))
            self.window.send_event(message, event_mask=X.NoEventMask)
            self.connection.flush()
        else:
            self.process.send_signal(how)

    def wait_for_exit(self):
        """The exit code and what the application wrote to stderr."""
        try:
            _, errors = self.process.communicate(timeout=QUIT_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            self.stop()
            self.test.fail("the application did not quit when asked")
        return self.process.returncode, errors

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class StandaloneApplicationTest(unittest.TestCase):
    application = None
    screenshot_png = None
    reference = None
    server = None
    display = None
    connection = None

    @classmethod
    def setUpClass(cls):
        cls.server, cls.display = start_virtual_screen(SCREEN)
        cls.connection = stand_in_for_window_manager(cls.display)

    @classmethod
    def tearDownClass(cls):
        cls.connection.close()
        cls.server.terminate()
        cls.server.wait()

    def environment(self, audio_configuration, **variables):
        """A run's environment, with a home folder of its own."""
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        home = scratch.name
        alsa_configuration = os.path.join(home, "alsa.conf")
        with open(alsa_configuration, "w") as stream:
            stream.write(audio_configuration)
        environment = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
        environment.update(HOME=home, DISPLAY=self.display, ALSA_CONFIG_PATH=alsa_configuration)
        environment.update({name: value.format(home=home) for name, value in variables.items()})
        return environment

    def run_until_quit(self, environment, how="close"):
        run = Run(self, environment)
        run.request_quit(how)
        exit_code, errors = run.wait_for_exit()
        self.assertEqual(exit_code, 0, errors)
        return run, errors

    def test_quits_cleanly_and_keeps_settings_where_asked(self):
        cases = [
            # name, environment, quit request, settings file below the home folder
            ("close request", {}, "close", SETTINGS_IN_DEFAULT_FOLDER),
            ("SIGTERM", {"XDG_CONFIG_HOME": "{home}/configuration"}, signal.SIGTERM,
             "configuration/Vortelline/Vortelline.settings"),
            ("Ctrl+C", {"XDG_CONFIG_HOME": "relative/configuration"}, signal.SIGINT, SETTINGS_IN_DEFAULT_FOLDER),
        ]
        for name, variables, how, settings_file in cases:
            with self.subTest(name):
                environment = self.environment(NO_AUDIO_DEVICE, **variables)
                run, errors = self.run_until_quit(environment, how)
                self.assertIn(NO_DEVICE_MESSAGE, errors)
                settings = read_settings(os.path.join(environment["HOME"], settings_file))
                self.assertEqual(settings["shouldMuteInput"], "1")
                self.assertEqual((int(settings["windowX"]), int(settings["windowY"])), run.bounds[:2])
                self.assertEqual(set(state_parameters(settings)), {"RT", "PD", "CD", "CLR"})
                if how == "close":
                    os.makedirs(os.path.dirname(os.path.abspath(self.screenshot_png)), exist_ok=True)
                    run.screenshot.save(self.screenshot_png)
                    print(f"screenshot: {self.screenshot_png}")

    def test_next_run_restores_the_pedal_and_window_but_mutes_the_input_again(self):
        environment = self.environment(NO_AUDIO_DEVICE)
        self.run_until_quit(environment)
        settings_file = os.path.join(environment["HOME"], SETTINGS_IN_DEFAULT_FOLDER)
        saved = read_settings(settings_file)
        chosen = {"RT": 1.5, "CLR": 1.0}
        window_position = (40, 30)
        saved.update(filterState=state_with_parameters(saved, chosen), shouldMuteInput=0,
                     windowX=window_position[0], windowY=window_position[1])
        write_settings(settings_file, saved)

        run, _ = self.run_until_quit(environment)

        self.assertEqual(run.bounds[:2], window_position)
        kept = read_settings(settings_file)
        self.assertEqual(kept["shouldMuteInput"], "1")
        parameters = state_parameters(kept)
        self.assertEqual({name: parameters[name] for name in chosen}, chosen)

    def test_footswitch_bypasses_the_pedal_and_the_next_run_keeps_it(self):
        environment = self.environment(NULL_AUDIO_DEVICE)
        settings_file = os.path.join(environment["HOME"], SETTINGS_IN_DEFAULT_FOLDER)
        # The first run starts engaged; the second starts as the first left it.
        for starts_engaged in (True, False):
            with self.subTest(starts_engaged=starts_engaged):
                run = Run(self, environment)
                run.wait_for_led(lit=starts_engaged)
                run.click(FOOTSWITCH)
                run.wait_for_led(lit=not starts_engaged)
                run.request_quit("close")
                exit_code, errors = run.wait_for_exit()
                self.assertEqual(exit_code, 0, errors)
                self.assertEqual(read_settings(settings_file)["pedalBypassed"], "1" if starts_engaged else "0")

    def test_the_window_follows_a_size_from_the_pedals_menu_that_fits_the_screen_and_the_next_run_opens_at_it(self):
        environment = self.environment(NULL_AUDIO_DEVICE)
        preferences = os.path.join(environment["HOME"], PREFERENCES_IN_DEFAULT_FOLDER)
        run = Run(self, environment)
        small = run.window_size()

        run.use_the_pedals_menu(keys_to_size(125))
        grown = (small[0] + SIZES[125][0] - SIZES[100][0], small[1] + SIZES[125][1] - SIZES[100][1])
        run.wait_for_window_size(grown)
        with open(preferences) as stream:
            self.assertEqual(stream.read(), "size=125\n")

        # 200 % is taller than the screen: the window, and the choice kept, stay.
        run.use_the_pedals_menu(keys_to_size(200))
        time.sleep(MENU_SETTLE_SECONDS)
        self.assertEqual(run.window_size(), grown)
        with open(preferences) as stream:
            self.assertEqual(stream.read(), "size=125\n")
        run.request_quit("close")
        self.assertEqual(run.wait_for_exit()[0], 0)

        again = Run(self, environment, pedal_size=SIZES[125])
        self.assertEqual(again.window_size(), grown)
        again.request_quit("close")
        self.assertEqual(again.wait_for_exit()[0], 0)

        # A size kept on a larger screen: this one opens the pedal at 100 %,
        # and the choice stays for the larger screen.
        with open(preferences, "w") as stream:
            stream.write("size=200\n")
        on_a_smaller_screen = Run(self, environment)
        self.assertEqual(on_a_smaller_screen.window_size(), small)
        on_a_smaller_screen.request_quit("close")
        self.assertEqual(on_a_smaller_screen.wait_for_exit()[0], 0)
        with open(preferences) as stream:
            self.assertEqual(stream.read(), "size=200\n")

    def test_a_preset_from_the_pedals_menu_sets_the_pedal_and_the_next_run_keeps_it(self):
        environment = self.environment(NULL_AUDIO_DEVICE)
        index, values = ROTARY_HINT
        run = Run(self, environment)
        run.use_the_pedals_menu(keys_to_preset(index))
        run.request_quit("close")
        exit_code, errors = run.wait_for_exit()
        self.assertEqual(exit_code, 0, errors)

        # The state holds the parameters' single-precision values.
        parameters = state_parameters(read_settings(os.path.join(environment["HOME"], SETTINGS_IN_DEFAULT_FOLDER)))
        self.assertEqual({name: single(parameters[name]) for name in values}, {name: single(v) for name, v in values.items()})

    def test_two_copies_running_at_once_keep_each_others_changes(self):
        # One copy chooses its device on the command line, the other has its
        # footswitch pressed; whichever quits last, both changes stay.
        for device_copy_quits_first in (True, False):
            with self.subTest(device_copy_quits_first=device_copy_quits_first):
                environment = self.environment(NULL_AUDIO_DEVICE)
                settings_file = os.path.join(environment["HOME"], SETTINGS_IN_DEFAULT_FOLDER)
                self.run_until_quit(environment)
                device_copy = Run(self, environment, ["--audio", "alsa"])
                # Mapped later, so on top, where the click lands.
                footswitch_copy = Run(self, environment)
                footswitch_copy.wait_for_led(lit=True)
                footswitch_copy.click(FOOTSWITCH)
                footswitch_copy.wait_for_led(lit=False)

                for run in (device_copy, footswitch_copy) if device_copy_quits_first else (footswitch_copy, device_copy):
                    run.request_quit(signal.SIGTERM)
                    exit_code, errors = run.wait_for_exit()
                    self.assertEqual(exit_code, 0, errors)

                settings = read_settings(settings_file)
                self.assertEqual(settings["pedalBypassed"], "1")
                self.assertEqual((saved_audio_setup(settings_file) or {}).get("deviceType"), "ALSA")

    def test_banner_shows_only_without_an_audio_device(self):
        without_device, without_errors = self.run_until_quit(self.environment(NO_AUDIO_DEVICE))
        with_device, with_errors = self.run_until_quit(self.environment(NULL_AUDIO_DEVICE))

        self.assertIn(NO_DEVICE_MESSAGE, without_errors)
        self.assertNotIn(NO_DEVICE_MESSAGE, with_errors)
        self.assertEqual(without_device.height() - with_device.height(), BANNER_HEIGHT)

    def test_window_carries_the_pedal_as_its_icon(self):
        run = Run(self, self.environment(NO_AUDIO_DEVICE))
        icon = run.icon()
        run.request_quit(signal.SIGTERM)
        run.wait_for_exit()

        self.assertGreaterEqual(len(icon), 2)
        width, height, pixels = icon[0], icon[1], icon[2:]
        self.assertEqual((width, height, len(pixels)), (height, width, width * height))
        opaque = [pixel for pixel in pixels if pixel >> 24 == 0xFF]
        # The pedal is taller than wide: it fills the square's height and
        # leaves clear margins at the sides.
        self.assertGreater(len(opaque), width * height // 2)
        self.assertLess(len(opaque), width * height)

    def test_without_a_display_it_says_so_and_fails(self):
        # Without DISPLAY, JUCE tries the first display, which may be there.
        environment = self.environment(NO_AUDIO_DEVICE)
        environment["DISPLAY"] = f":{next(n for n in range(1000) if not os.path.exists(f'/tmp/.X11-unix/X{n}'))}"
        result = subprocess.run([self.application], env=environment, capture_output=True, text=True,
                                timeout=QUIT_TIMEOUT_SECONDS)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no display", result.stderr)


if __name__ == "__main__":
    application, StandaloneApplicationTest.screenshot_png, reference_png = sys.argv[1:4]
    StandaloneApplicationTest.application = os.path.abspath(application)
    StandaloneApplicationTest.reference = Image.open(reference_png)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
