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

from PIL import Image

from virtual_screen import mean_difference, stand_in_for_window_manager, start_virtual_screen, take_screenshot

SCREEN = "640x520x24"
EDITOR_SIZE = (401, 477)
SHOWN_TIMEOUT_SECONDS = 180
CLOSE_TIMEOUT_SECONDS = 60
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


def main():
    separator = sys.argv.index("--")
    output_png, reference_png = sys.argv[1:separator]
    editor_command = sys.argv[separator + 1:]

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
                    print("the editor window did not come up")
                    return 1

                screen = take_screenshot(display)
                open(close_request, "w").close()
                if editor.wait(timeout=CLOSE_TIMEOUT_SECONDS) != 0:
                    print(f"the editor program failed with {editor.returncode}")
                    return 1
            except subprocess.TimeoutExpired:
                print("the editor window did not close")
                return 1
            finally:
                if editor.poll() is None:
                    os.killpg(editor.pid, signal.SIGKILL)
    finally:
        window_manager.close()
        server.terminate()
        server.wait()

    screenshot = screen.crop((0, 0) + EDITOR_SIZE)
    os.makedirs(os.path.dirname(os.path.abspath(output_png)), exist_ok=True)
    screenshot.save(output_png)
    print(f"screenshot: {output_png}")

    difference = mean_difference(screenshot, Image.open(reference_png))
    print(f"mean difference from the Linux rendering: {difference:.2f} of 255")
    return 0 if difference < LARGEST_MEAN_DIFFERENCE else 1


if __name__ == "__main__":
    sys.exit(main())
