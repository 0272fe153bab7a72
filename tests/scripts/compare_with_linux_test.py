#!/usr/bin/python3
"""Checks what tests/support/compare_with_linux.py does when the Linux build
it compares a cross build's output with is missing: it skips (exit status 77) in
a developer's own cross build, and fails with --require-linux, as the test
command runs it, saying what is missing and how to provide it. No cross-built
program is started: the script stops before it would run one.

Usage: compare_with_linux_test.py"""

import os
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
SCRIPT = os.path.join(REPOSITORY, "tests/support/compare_with_linux.py")
SKIPPED = 77
FAILED = 1
MISSING_LINUX = "no Linux build to compare with"
# A command that would fail at once, were the script to get as far as running it.
WINDOWS_COMMAND = ["false"]


class LinuxBuild:
    """The paths of a Linux build under FOLDER, with only the tool there when
    WITH_TOOL is true and nothing at all otherwise."""

    def __init__(self, folder, with_tool):
        self.tool = os.path.join(folder, "bin/vortelline-vst3-process")
        self.bundle = os.path.join(folder, "processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3")
        if with_tool:
            os.makedirs(os.path.dirname(self.tool))
            with open(self.tool, "w") as tool:
                tool.write("#!/bin/sh\nexit 1\n")
            os.chmod(self.tool, 0o755)


def compare(options, linux, scratch):
    output = os.path.join(scratch, "artefacts")
    command = [sys.executable, SCRIPT, *options, linux.tool, linux.bundle, os.path.join(scratch, "Windows.vst3"),
               output, "--", *WINDOWS_COMMAND]
    return subprocess.run(command, capture_output=True, text=True), output


class MissingLinuxBuild(unittest.TestCase):
    def test_a_missing_linux_build_skips_unless_it_is_required(self):
        cases = (
            # (what is missing, the tool is there, options, exit status, what the output says besides)
            ("the whole build", False, [], SKIPPED, None),
            ("the bundle", True, [], SKIPPED, None),
            ("the whole build, required", False, ["--require-linux"], FAILED, "VORTELLINE_LINUX_BUILD_DIR"),
            ("the bundle, required", True, ["--require-linux"], FAILED, "VORTELLINE_LINUX_BUILD_DIR"),
        )
        for what, with_tool, options, status, advice in cases:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="vortelline-compare-test-") as scratch:
                linux = LinuxBuild(os.path.join(scratch, "linux-build"), with_tool)
                result, output = compare(options, linux, scratch)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertTrue(result.stdout.startswith(f"{MISSING_LINUX} ({linux.tool}, {linux.bundle})"),
                                result.stdout)
                if advice is not None:
                    self.assertIn(advice, result.stdout)
                self.assertEqual(result.stderr, "")
                self.assertFalse(os.path.exists(output), "nothing is rendered")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
