#!/usr/bin/python3
"""Draws the pedal with vortelline-snapshot at every size its menu offers and
checks each picture: its size, that it shows the pedal (close to the
100 % picture resampled to that size), and, above 100 %, that it is drawn
from the full artwork: nearer the panel artwork drawn straight at that size
than the 100 % picture enlarged is. The pictures are kept for a look.

Usage: snapshot_sizes_test.py SNAPSHOT_TOOL REFERENCE_PNG ARTWORK_PNG OUTPUT_FOLDER"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from virtual_screen import mean_difference  # noqa: E402

SIZES = {75: (301, 358), 100: (401, 477), 125: (501, 596), 150: (602, 716), 200: (802, 954)}
# Per colour channel (0..255): two resamplings of the same artwork stay
# well under it, another picture or a blank one far above.
LARGEST_MEAN_DIFFERENCE = 8.0
# An enlarged picture loses the artwork's fine detail (the scale's dots, the
# captions' edges); one drawn from the full artwork is this much nearer it,
# at most.
LARGEST_SHARE_OF_THE_ENLARGED_DIFFERENCE = 0.8


def main():
    tool, reference_png, artwork_png, output_folder = sys.argv[1:5]
    reference = Image.open(reference_png).convert("RGB")
    artwork = Image.open(artwork_png).convert("RGB")
    os.makedirs(output_folder, exist_ok=True)
    failures = []

    # The tool must not draw the user's own last size: a home of its own
    # holds another one.
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "Vortelline"))
        with open(os.path.join(home, "Vortelline", "Pedal.settings"), "w") as stream:
            stream.write("size=200\n")
        environment = dict(os.environ, XDG_CONFIG_HOME=home)

        for percent, size in SIZES.items():
            output = os.path.join(output_folder, f"editor-{percent}.png")
            subprocess.run([tool, output, "--size", str(percent)], check=True, env=environment, stdout=subprocess.DEVNULL)
            picture = Image.open(output).convert("RGB")
            print(f"{percent} %: {output}, {picture.width} x {picture.height}")

            if picture.size != size:
                failures.append(f"{percent} %: {picture.size}, not {size}")
                continue

            difference = mean_difference(picture, reference.resize(size, Image.LANCZOS))
            print(f"  mean difference from the 100 % picture resampled: {difference:.2f} of 255")
            if difference >= LARGEST_MEAN_DIFFERENCE:
                failures.append(f"{percent} %: not the pedal (mean difference {difference:.2f})")

            if percent > 100:
                straight = artwork.resize(size, Image.LANCZOS)
                drawn = mean_difference(picture, straight)
                enlarged = mean_difference(reference.resize(size, Image.BICUBIC), straight)
                print(f"  from the artwork drawn straight at this size: {drawn:.2f}, the 100 % picture enlarged {enlarged:.2f}")
                if drawn > LARGEST_SHARE_OF_THE_ENLARGED_DIFFERENCE * enlarged:
                    failures.append(f"{percent} %: no nearer the artwork than the 100 % picture enlarged")

        for bad in ("0", "110", "1e9", "large"):
            result = subprocess.run([tool, os.path.join(output_folder, "refused.png"), "--size", bad],
                                    env=environment, capture_output=True)
            if result.returncode != 2:
                failures.append(f"--size {bad} was taken")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
