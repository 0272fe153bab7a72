#!/usr/bin/python3
"""Runs the same test signal and parameter changes through the bundle of this
machine's Linux build and a cross-built bundle (Windows or another processor,
under the emulator) and compares the outputs sample for sample. When there is no Linux build to compare with it exits 77 (skipped),
or fails with --require-linux, which the test command gives: there the Linux
build is one of its own stages, and a comparison that did not run is a fault.

Usage: compare_with_linux.py [--require-linux] LINUX_TOOL LINUX_BUNDLE CROSS_BUNDLE OUTPUT_DIR -- EMULATOR... CROSS_TOOL"""

import array
import os
import subprocess
import sys

SKIPPED = 77
FAILED = 1
REQUIRE_LINUX = "--require-linux"


def render(command, output_path):
    subprocess.run(command + [output_path], check=True)
    samples = array.array("f")
    with open(output_path, "rb") as output:
        samples.frombytes(output.read())
    return samples


def main():
    arguments = sys.argv[1:]
    linux_required = arguments[:1] == [REQUIRE_LINUX]
    if linux_required:
        arguments = arguments[1:]
    separator = arguments.index("--")
    linux_tool, linux_bundle, cross_bundle, output_dir = arguments[:separator]
    cross_command = arguments[separator + 1:]

    if not (os.path.isfile(linux_tool) and os.path.isdir(linux_bundle)):
        print(f"no Linux build to compare with ({linux_tool}, {linux_bundle})")
        if linux_required:
            print("the comparison is required here (VORTELLINE_REQUIRE_LINUX_COMPARISON): "
                  "build the Linux build first, or point VORTELLINE_LINUX_BUILD_DIR at one")
            return FAILED
        return SKIPPED

    os.makedirs(output_dir, exist_ok=True)
    linux = render([linux_tool, linux_bundle], os.path.join(output_dir, "linux-output.raw"))
    cross = render(cross_command + [cross_bundle], os.path.join(output_dir, "cross-output.raw"))

    if len(linux) == 0 or len(linux) != len(cross):
        print(f"output lengths differ: Linux {len(linux)} samples, cross-built {len(cross)}")
        return FAILED

    differing = [i for i, (a, b) in enumerate(zip(linux, cross)) if a != b]
    if not differing:
        print(f"bit-identical: {len(linux)} samples")
        return 0

    largest = max(abs(linux[i] - cross[i]) for i in differing)
    print(f"{len(differing)} of {len(linux)} samples differ, first at {differing[0]}, largest difference {largest:.3g}")
    return FAILED


if __name__ == "__main__":
    sys.exit(main())
