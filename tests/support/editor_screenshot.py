#!/usr/bin/python3
"""Shows a plug-in's editor in a real window on a virtual X screen of its
own, saves a screenshot of it, and checks that it shows the pedal: close to
the Linux rendering of the same editor. The editor tool opens the window and
prints "shown" once the editor is drawn: vortelline-editor-window for the
Windows VST3 bundle, under the emulator, or vortelline-clap-editor-window for
the CLAP plug-in, of either platform.

Usage: editor_screenshot.py OUTPUT_PNG REFERENCE_PNG -- [EMULATOR...] EDITOR_TOOL PLUGIN"""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

from virtual_screen import mean_difference, stand_in_for_window_manager, start_virtual_screen, take_screenshot

SCREEN = "1024x1024x24"
EDITOR_SIZE = (401, 477)
SHOWN_TIMEOUT_SECONDS = 180
CLOSE_TIMEOUT_SECONDS = 60
# How long the pointer rests on a control before the screenshot: the
# readout shows at once, this leaves the window time to paint it.
POINTER_REST_SECONDS = 1.0
# Mean difference per colour channel (0..255) from the Linux rendering that a
# real drawing of the pedal stays under: font smoothing and resampling differ
# between the platforms' renderers, a blank or wrong window is far above it.
LARGEST_MEAN_DIFFERENCE = 12.0


def wait_for_line(stream, expected, timeout):
    found = threading.Event()

    def read():
        for line in stream:
            if line.strip() == expected:
                found.set()
                return

    threading.Thread(target=read, daemon=True).start()
    return found.wait(timeout)


def rest_pointer_on(connection, point):
    """Moves the pointer onto the point of the screen, as a user's mouse
    does, and leaves it there."""
    from Xlib import X
    from Xlib.ext import xtest

    x, y = point
    # From beside the point, so that the window sees the pointer arrive.
    xtest.fake_input(connection, X.MotionNotify, x=x - 1, y=y)
    xtest.fake_input(connection, X.MotionNotify, x=x, y=y)
    connection.sync()
    time.sleep(POINTER_REST_SECONDS)


def screenshot_of_editor(editor_command, size, pointer=None):
    """Runs the editor tool on a virtual screen until it is shown, rests the
    pointer on the point of the screen if one is given, and returns the
    screen's top-left corner of the size; raises RuntimeError when the tool
    fails."""
    server, display = start_virtual_screen(SCREEN)
    # JUCE's windows on Linux look up the window manager's names.
    window_manager = stand_in_for_window_manager(display)
    try:
        environment = dict(os.environ, DISPLAY=display)
        with tempfile.TemporaryDirectory() as scratch:
            close_request = os.path.join(scratch, "close")
            # A session of its own, so that nothing the emulator starts for the
            # program outlives a failed run.
            editor = subprocess.Popen(editor_command + [close_request], stdout=subprocess.PIPE,
                                      env=environment, text=True, start_new_session=True)
            try:
                if not wait_for_line(editor.stdout, "shown", SHOWN_TIMEOUT_SECONDS):
                    raise RuntimeError("the editor window did not come up")

                if pointer is not None:
                    rest_pointer_on(window_manager, pointer)
                screen = take_screenshot(display)
                open(close_request, "w").close()
                if editor.wait(timeout=CLOSE_TIMEOUT_SECONDS) != 0:
                    raise RuntimeError(f"the editor program failed with {editor.returncode}")
            except subprocess.TimeoutExpired:
                raise RuntimeError("the editor window did not close")
            finally:
                if editor.poll() is None:
                    os.killpg(editor.pid, signal.SIGKILL)
    finally:
        window_manager.close()
        server.terminate()
        server.wait()

    return screen.crop((0, 0) + size)


def save(picture, path):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    picture.save(path)
    print(f"screenshot: {path}")


def main():
    separator = sys.argv.index("--")
    output_png, reference_png = sys.argv[1:separator]
    editor_command = sys.argv[separator + 1:]

    try:
        screenshot = screenshot_of_editor(editor_command, EDITOR_SIZE)
    except RuntimeError as error:
        print(error)
        return 1
    save(screenshot, output_png)

    difference = mean_difference(screenshot, Image.open(reference_png))
    print(f"mean difference from the Linux rendering: {difference:.2f} of 255")
    return 0 if difference < LARGEST_MEAN_DIFFERENCE else 1


if __name__ == "__main__":
    sys.exit(main())
