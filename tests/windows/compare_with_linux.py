#!/usr/bin/python3
"""Runs the same test signal and parameter changes through the Linux bundle and
the Windows bundle (under the emulator) and compares the outputs sample for
sample. Exits 77 (skipped) when there is no Linux build to compare with.

Usage: compare_with_linux.py LINUX_TOOL LINUX_BUNDLE WINDOWS_BUNDLE OUTPUT_DIR -- EMULATOR... WINDOWS_TOOL"""

import array
import os
import subprocess
import sys

SKIPPED = 77


def render(command, output_path):
    subprocess.run(command + [output_path], check=True)
    samples = array.array("f")
    with open(output_path, "rb") as output:
        samples.frombytes(output.read())
    return samples


def main():
    separator = sys.argv.index("--")
    linux_tool, linux_bundle, windows_bundle, output_dir = sys.argv[1:separator]
    windows_command = sys.argv[separator + 1:]

    if not (os.path.isfile(linux_tool) and os.path.isdir(linux_bundle)):
        print(f"no Linux build to compare with ({linux_tool}, {linux_bundle})")
        return SKIPPED

    os.makedirs(output_dir, exist_ok=True)
    linux = render([linux_tool, linux_bundle], os.path.join(output_dir, "linux-output.raw"))
    windows = render(windows_command + [windows_bundle], os.path.join(output_dir, "windows-output.raw"))

    if len(linux) == 0 or len(linux) != len(windows):
        print(f"output lengths differ: Linux {len(linux)} samples, Windows {len(windows)}")
        return 1

    differing = [i for i, (a, b) in enumerate(zip(linux, windows)) if a != b]
    if not differing:
        print(f"bit-identical: {len(linux)} samples")
        return 0

    largest = max(abs(linux[i] - windows[i]) for i in differing)
    print(f"{len(differing)} of {len(linux)} samples differ, first at {differing[0]}, largest difference {largest:.3g}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
