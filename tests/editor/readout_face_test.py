#!/usr/bin/python3
"""The readouts draw with the plug-in's own face, so they look the same on
every system: the snapshot tool draws a readout alike with the system's fonts
and where the framework finds no font at all (JUCE_FONT_PATH naming an empty
folder), its plate holds the ink of its text, and the README's pictures of
readouts are what it draws.

Usage: readout_face_test.py SNAPSHOT_TOOL DOCS_DIR"""

import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

# The settings of each case, the control whose readout shows, and the
# README's picture of it, if there is one.
CASES = [
    (["--rate", "0.35"], "rate", "editor-readout.png"),
    (["--bypass", "on"], "bypass", "editor-bypassed.png"),
    (["--scale", "2"], "phaser-depth", None),
]
# The readout's ink, and how close a pixel of the text comes to it.
INK = (26, 20, 34)
INK_TOLERANCE = 40
# A text of a few letters covers some dozens of pixels at full ink.
FEWEST_INK_PIXELS = 30

def snapshot(tool, arguments, path, environment=None):
    subprocess.run([tool, path] + arguments, check=True, env=environment, stdout=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def ink_pixels(picture):
    return sum(1 for pixel in picture.getdata()
               if all(abs(channel - ink) <= INK_TOLERANCE for channel, ink in zip(pixel, INK)))


def environment_without_fonts(scratch):
    """The framework on Linux looks for fonts in the folders JUCE_FONT_PATH
    names, when it names any, instead of the system's."""
    fonts = os.path.join(scratch, "no-fonts")
    os.makedirs(fonts)
    return dict(os.environ, JUCE_FONT_PATH=fonts)


def main():
    tool, docs = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        no_fonts = environment_without_fonts(scratch)
        for number, (settings, control, picture) in enumerate(CASES):
            arguments = settings + ["--readout", control]
            case = " ".join(arguments)
            with_fonts = snapshot(tool, arguments, os.path.join(scratch, f"{number}-fonts.png"))
            without_fonts = snapshot(tool, arguments, os.path.join(scratch, f"{number}-no-fonts.png"), no_fonts)
            plain = snapshot(tool, settings, os.path.join(scratch, f"{number}-plain.png"))

            if ImageChops.difference(with_fonts, without_fonts).getbbox() is not None:
                failures.append(f"{case}: the readout changes when the system has no fonts")
            plate = ImageChops.difference(with_fonts, plain).getbbox()
            if plate is None or ink_pixels(without_fonts.crop(plate)) < FEWEST_INK_PIXELS:
                failures.append(f"{case}: the readout holds no text without the system's fonts")
            if picture is not None:
                shown = Image.open(os.path.join(docs, picture)).convert("RGB")
                if ImageChops.difference(with_fonts, shown).getbbox() is not None:
                    failures.append(f"{case}: docs/{picture} is not what the plug-in draws")
            print(f"{case}: readout at {plate}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
