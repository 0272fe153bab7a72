"""A virtual X screen of a test's own, and the screen dumps taken of it."""

import os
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


# JUCE programs started without DISPLAY open ":0.0", so a screen of a test's
# own stays clear of the low numbers: programs of other tests running at the
# same time must not find it, and lose it when it closes.
FIRST_DISPLAY = 50
DISPLAYS_TRIED = 50


def start_virtual_screen(screen):
    """Starts Xvfb on a free display with a screen such as "640x520x24";
    returns the server and its display name."""
    for number in range(FIRST_DISPLAY, FIRST_DISPLAY + DISPLAYS_TRIED):
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"],
                                  stdout=subprocess.PIPE, text=True)
        if server.stdout.readline().strip():
            return server, f":{number}"
        server.wait()
    raise RuntimeError("no free X display for a virtual screen")


# The names a desktop's window manager has made known before any application
# starts. Applications only look them up, and JUCE sets a window's properties
# with what it finds, so on a bare virtual screen someone must stand for the
# window manager (and keep the server from starting afresh whenever the last
# application leaves) by holding a connection that has made them known.
WINDOW_MANAGER_ATOMS = (
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS",
)


def stand_in_for_window_manager(display):
    """A connection to the display that has made the window manager's names
    known; close it when the screen is no longer needed."""
    from Xlib import display as xdisplay

    connection = xdisplay.Display(display)
    for name in WINDOW_MANAGER_ATOMS:
        connection.intern_atom(name)
    connection.sync()
    return connection


def take_screenshot(display):
    """The whole screen of the display."""
    dump = subprocess.run(["xwd", "-root", "-silent", "-display", display],
                          check=True, capture_output=True).stdout
    return read_xwd(dump)


def mean_difference(picture, reference):
    """Mean difference per colour channel, 0 to 255, between two pictures of
    one size."""
    return sum(ImageStat.Stat(ImageChops.difference(picture.convert("RGB"), reference.convert("RGB"))).mean) / 3
