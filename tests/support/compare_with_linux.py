#!/usr/bin/python3
"""Runs the same test signal and parameter changes through the plug-in of this
machine's Linux build and a cross-built one (Windows or another processor,
under the emulator) and compares the outputs sample for sample. When there is no Linux build to compare with it exits 77 (skipped),
or fails with --require-linux, which the test command gives: there the Linux
build is one of its own stages, and a comparison that did not run is a fault.

The tools are vortelline-vst3-process, which plays the signal with every
parameter moving through the VST3 bundles, or vortelline-clap-process, which
plays the same through the CLAP plug-ins; with --render-demo they are
vortelline-render, which renders its demo through a factory preset at an odd
block size, and the two WAV files are compared byte for byte.

Usage: compare_with_linux.py [--require-linux] [--render-demo]
           LINUX_TOOL LINUX_PLUGIN CROSS_PLUGIN OUTPUT_DIR -- EMULATOR... CROSS_TOOL"""

import array
import os
import subprocess
import sys

SKIPPED = 77
FAILED = 1
REQUIRE_LINUX = "--require-linux"
RENDER_DEMO = "--render-demo"
DEMO_SETTINGS = ["--preset", "Fast Warble", "--block-size", "123", "--color", "on"]


def render(command, output_path):
    subprocess.run(command + [output_path], check=True)
    samples = array.array("f")
    with open(output_path, "rb") as output:
        samples.frombytes(output.read())
    return samples


def render_demo(command, bundle, output_path):
    subprocess.run(command + ["--plugin", bundle, *DEMO_SETTINGS, "--demo", output_path], check=True)
    with open(output_path, "rb") as output:
        return output.read()


def compare_demos(linux_tool, linux_bundle, cross_command, cross_bundle, output_dir):
    linux = render_demo([linux_tool], linux_bundle, os.path.join(output_dir, "linux-demo.wav"))
    cross = render_demo(cross_command, cross_bundle, os.path.join(output_dir, "cross-demo.wav"))
    if linux and linux == cross:
        print(f"byte-identical demos: {len(linux)} bytes")
        return 0
    first = next((i for i, (a, b) in enumerate(zip(linux, cross)) if a != b), min(len(linux), len(cross)))
    print(f"the demos differ: Linux {len(linux)} bytes, cross-built {len(cross)}, first difference at byte {first}")
    return FAILED


def main():
    arguments = sys.argv[1:]
    linux_required = REQUIRE_LINUX in arguments[:2]
    demo = RENDER_DEMO in arguments[:2]
    arguments = arguments[linux_required + demo:]
    separator = arguments.index("--")
    linux_tool, linux_bundle, cross_bundle, output_dir = arguments[:separator]
    cross_command = arguments[separator + 1:]

    # A VST3 bundle is a folder, a CLAP plug-in a file.
    if not (os.path.isfile(linux_tool) and os.path.exists(linux_bundle)):
        print(f"no Linux build to compare with ({linux_tool}, {linux_bundle})")
        if linux_required:
            print("the comparison is required here (VORTELLINE_REQUIRE_LINUX_COMPARISON): "
                  "build the Linux build first, or point VORTELLINE_LINUX_BUILD_DIR at one")
            return FAILED
        return SKIPPED

    os.makedirs(output_dir, exist_ok=True)
    if demo:
        return compare_demos(linux_tool, linux_bundle, cross_command, cross_bundle, output_dir)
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
