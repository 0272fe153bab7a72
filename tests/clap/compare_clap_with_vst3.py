#!/usr/bin/python3
"""Plays the test series through the VST3 (vortelline-vst3-process) and
through the CLAP plug-in (vortelline-clap-process) at several sample rates
and requires the two outputs to be the same, bit for bit: the same signal
and settings must sound the same in either format. A cross build runs both
tools under its emulator, given after "--".

Usage: compare_clap_with_vst3.py OUTPUT_DIR VST3_TOOL VST3_BUNDLE CLAP_TOOL CLAP [-- EMULATOR...]"""

import array
import os
import subprocess
import sys

SAMPLE_RATES = (44100, 48000, 96000)
FAILED = 1
FIXED_ARGUMENTS = 5


def play(command, output_path, rate):
    subprocess.run(command + [output_path, str(rate)], check=True)
    with open(output_path, "rb") as output:
        return output.read()


def differences(vst3, clap):
    """How the outputs differ, or None when they are the same bits."""
    if len(vst3) == 0 or len(vst3) != len(clap):
        return f"output lengths differ: VST3 {len(vst3)} bytes, CLAP {len(clap)}"
    if vst3 == clap:
        return None
    vst3_samples, clap_samples = array.array("f", vst3), array.array("f", clap)
    differing = [i for i in range(len(vst3_samples)) if vst3[4 * i:4 * i + 4] != clap[4 * i:4 * i + 4]]
    largest = max(abs(vst3_samples[i] - clap_samples[i]) for i in differing)
    return (f"{len(differing)} of {len(vst3_samples)} samples differ, first at {differing[0]}, "
            f"largest difference {largest:.3g}")


def main():
    arguments = sys.argv[1:]
    separator = arguments.index("--") if "--" in arguments else len(arguments)
    if separator != FIXED_ARGUMENTS:
        sys.exit(__doc__)
    output_dir, vst3_tool, vst3_bundle, clap_tool, clap = arguments[:separator]
    emulator = arguments[separator + 1:]
    os.makedirs(output_dir, exist_ok=True)

    failed = False
    for rate in SAMPLE_RATES:
        vst3 = play(emulator + [vst3_tool, vst3_bundle], os.path.join(output_dir, f"vst3-output-{rate}.raw"), rate)
        clap_output = play(emulator + [clap_tool, clap], os.path.join(output_dir, f"clap-output-{rate}.raw"), rate)
        problem = differences(vst3, clap_output)
        print(f"{rate} Hz: {vst3_tool} {vst3_bundle} against {clap_tool} {clap}: "
              + (problem or f"bit-identical, {len(vst3) // 4} samples"))
        failed = failed or problem is not None
    return FAILED if failed else 0


if __name__ == "__main__":
    sys.exit(main())
