#!/usr/bin/python3
"""Has a CLAP host that is none of the project's own describe the plug-in:
Qtractor's plug-in scanner, which Qtractor runs on every plug-in file before
it lists it. The scanner loads the file, creates and initialises the plug-in
and asks for its ports, parameters and extensions, and prints one line per
plug-in. Exits 77 (skipped) when Qtractor is not installed.

Usage: qtractor_scan_test.py CLAP"""

import os
import subprocess
import sys

SCANNER = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan"
SKIPPED = 77
TIMEOUT_SECONDS = 120

# The fields of the scanner's line, in its order.
FIELDS = ("type", "name", "audio", "midi", "controls", "flags", "path", "index", "unique_id")
EXPECTED = {
    "type": "CLAP",
    "name": "Vortelline",
    "audio": "2:2",      # stereo in, stereo out
    "midi": "0:0",
    "controls": "5:0",   # the four controls and the bypass, none written by the plug-in
    "index": "0",
}
# The editor is offered.
EXPECTED_FLAGS = {"GUI"}


def main():
    plugin = os.path.abspath(sys.argv[1])
    if not os.access(SCANNER, os.X_OK):
        print(f"{SCANNER} is not installed (Debian's qtractor package)")
        return SKIPPED

    scan = subprocess.run([SCANNER], input=f"CLAP:{plugin}\n", capture_output=True, text=True,
                          timeout=TIMEOUT_SECONDS, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    print(scan.stdout + scan.stderr, end="")
    lines = [line for line in scan.stdout.splitlines() if line.startswith("CLAP|")]
    if scan.returncode != 0 or len(lines) != 1:
        print(f"the scanner exited with {scan.returncode} and described {len(lines)} plug-ins, not one")
        return 1

    described = dict(zip(FIELDS, lines[0].split("|")))
    wrong = [f"{field}: {described.get(field)!r}, not {value!r}" for field, value in EXPECTED.items()
             if described.get(field) != value]
    flags = set(described.get("flags", "").split(","))
    if not EXPECTED_FLAGS <= flags:
        wrong.append(f"flags: {sorted(flags)}, without {sorted(EXPECTED_FLAGS - flags)}")
    if os.path.realpath(described.get("path", "")) != os.path.realpath(plugin):
        wrong.append(f"path: {described.get('path')!r}")

    if wrong:
        print("Qtractor's scanner describes the plug-in wrongly:\n  " + "\n  ".join(wrong))
        return 1
    print("Qtractor's scanner loads and describes the plug-in as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
