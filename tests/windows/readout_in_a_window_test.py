#!/usr/bin/python3
"""The Windows editor in a window under Wine with the pointer resting on the
Rate knob, at 100 % and at 200 % (the content scale a host hands the view on
a display scaled to 200 %), against the Linux build's drawing of the same
(vortelline-snapshot --readout rate --scale S). Both draw with the same
software renderer and the readout's own face, so a Windows user sees what
the Linux pictures show, pixel for pixel but for the renderer's rounding
where the window repainted part of the panel. When there is no Linux build to compare with it
exits 77 (skipped), or fails with --require-linux, as the test command runs
it. The screenshots land in OUTPUT_DIR.

Usage: readout_in_a_window_test.py [--require-linux] LINUX_SNAPSHOT_TOOL OUTPUT_DIR
           -- [EMULATOR...] EDITOR_TOOL BUNDLE"""

import os
import subprocess
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from editor_screenshot import EDITOR_SIZE, save, screenshot_of_editor  # noqa: E402

SKIPPED = 77
REQUIRE_LINUX = "--require-linux"
SCALES = (1, 2)
RATE_KNOB = (342, 113)
PERCENT = 100
# The most a colour channel (0..255) may differ from the Linux drawing: a
# repaint of part of the panel resamples its picture a shade differently at
# the part's edges; another face or size of the text differs by far more.
LARGEST_CHANNEL_DIFFERENCE = 8


def linux_drawing(tool, scale, path):
    subprocess.run([tool, path, "--readout", "rate", "--scale", str(scale)], check=True, stdout=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def main():
    arguments = sys.argv[1:]
    linux_required = arguments[0] == REQUIRE_LINUX
    arguments = arguments[linux_required:]
    separator = arguments.index("--")
    linux_tool, output_dir = arguments[:separator]
    editor_command = arguments[separator + 1:]

    if not os.path.exists(linux_tool):
        print(f"no Linux build to compare with: {linux_tool} is missing")
        return 1 if linux_required else SKIPPED

    os.makedirs(output_dir, exist_ok=True)
    failures = []
    for scale in SCALES:
        percent = scale * PERCENT
        size = tuple(scale * length for length in EDITOR_SIZE)
        reference = linux_drawing(linux_tool, scale, os.path.join(output_dir, f"linux-readout-{percent}.png"))
        try:
            screenshot = screenshot_of_editor(editor_command + ["--scale", str(scale)], size,
                                              pointer=tuple(scale * coordinate for coordinate in RATE_KNOB))
        except RuntimeError as error:
            failures.append(f"at {percent} %: {error}")
            continue
        save(screenshot, os.path.join(output_dir, f"windows-readout-{percent}.png"))

        difference = ImageChops.difference(screenshot.convert("RGB"), reference)
        largest = max(high for _, high in difference.getextrema())
        print(f"at {percent} %: pixels differ from the Linux drawing in {difference.getbbox()}, "
              f"by at most {largest} of 255")
        if largest > LARGEST_CHANNEL_DIFFERENCE:
            failures.append(f"at {percent} % the window differs from the Linux drawing by up to {largest} of 255")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
