"""A virtual X screen of a test's own, and the screen dumps taken of it."""

import struct
import subprocess

from PIL import Image, ImageChops, ImageStat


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


# A JUCE program started without DISPLAY draws on display 0, so a test's own
# server keeps off it: a test running alongside would otherwise take this
# screen, and fail when it goes away.
FIRST_DISPLAY = 1
DISPLAYS_TO_TRY = 100


def start_virtual_screen(screen):
    """Starts Xvfb on a free display with a screen such as "640x520x24";
    returns the server and its display name."""
    for number in range(FIRST_DISPLAY, FIRST_DISPLAY + DISPLAYS_TO_TRY):
        server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", "1", "-screen", "0", screen,
                                   "-nolisten", "tcp"], stdout=subprocess.PIPE, text=True)
        shown = server.stdout.readline().strip()
        if shown:
            return server, ":" + shown
        server.wait()
    raise RuntimeError(f"no free display among {DISPLAYS_TO_TRY} for a virtual screen")


def take_screenshot(display):
    """The whole screen of the display."""
    dump = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          check=True, capture_output=True).stdout
    return read_xwd(dump)


def mean_difference(picture, reference):
    """Mean difference per colour channel, 0 to 255, between two pictures of
    one size."""
    return sum(ImageStat.Stat(ImageChops.difference(picture.convert("RGB"), reference.convert("RGB"))).mean) / 3
