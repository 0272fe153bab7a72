#!/usr/bin/python3
"""Shows the Windows bundle's editor in a real window under the emulator on a
virtual X screen of its own, saves a screenshot of it, and checks that it
shows the pedal: close to the Linux rendering of the same editor.

Usage: editor_screenshot.py OUTPUT_PNG REFERENCE_PNG -- EMULATOR... EDITOR_TOOL BUNDLE"""

import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading

from PIL import Image, ImageChops, ImageStat

SCREEN = "640x520x24"
EDITOR_SIZE = (401, 477)
SHOWN_TIMEOUT_SECONDS = 180
CLOSE_TIMEOUT_SECONDS = 60
# Mean difference per colour channel (0..255) from the Linux rendering that a
# real drawing of the pedal stays under: font smoothing and resampling differ
# between the platforms' renderers, a blank or wrong window is far above it.
LARGEST_MEAN_DIFFERENCE = 12.0


def read_xwd(data):
    """Decodes a TrueColor screen dump of depth 24 as xwd writes it."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
    raw_modes = {(24, 0): "BGR", (24, 1): "RGB", (32, 0): "BGRX", (32, 1): "XRGB"}
    if (bits_per_pixel, byte_order) not in raw_modes:
        raise ValueError(f"cannot read {bits_per_pixel} bits per pixel")
    pixels = data[header_size + 12 * colours:]
    raw_mode = raw_modes[(bits_per_pixel, byte_order)]
    return Image.frombuffer("RGB", (width, height), pixels, "raw", raw_mode, bytes_per_line, 1)


def start_virtual_screen():
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", SCREEN, "-nolisten", "tcp"],
                              stdout=subprocess.PIPE, text=True)
    return server, ":" + server.stdout.readline().strip()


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

    server, display = start_virtual_screen()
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

                dump = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                                      check=True, capture_output=True).stdout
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
        server.terminate()
        server.wait()

    screenshot = read_xwd(dump).crop((0, 0) + EDITOR_SIZE)
    os.makedirs(os.path.dirname(os.path.abspath(output_png)), exist_ok=True)
    screenshot.save(output_png)
    print(f"screenshot: {output_png}")

    reference = Image.open(reference_png).convert("RGB")
    mean_difference = sum(ImageStat.Stat(ImageChops.difference(screenshot, reference)).mean) / 3
    print(f"mean difference from the Linux rendering: {mean_difference:.2f} of 255")
    return 0 if mean_difference < LARGEST_MEAN_DIFFERENCE else 1


if __name__ == "__main__":
    sys.exit(main())
