#!/usr/bin/python3
"""Checks what scripts/release.sh clears from its folder before it packs: the
files an earlier build of the same release wrote there, and nothing else. The
folder may be the user's own (VORTELLINE_DIST_DIR=~/Releases), holding other
releases and files of theirs.

Usage: release_folder_cleanup_test.py"""

import os
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
VERSION = "1.2.3"


def clear(folder):
    script = f'source scripts/lib/release-files.sh && release_clear_artifacts "$1" {VERSION}'
    return subprocess.run(["bash", "-c", script, "clear", folder], cwd=REPOSITORY, capture_output=True, text=True)


def artifact_names(version):
    script = f"source scripts/lib/release-files.sh && release_artifact_names {version}"
    listing = subprocess.run(["bash", "-c", script], cwd=REPOSITORY, capture_output=True, text=True, check=True)
    return listing.stdout.split()


class ReleaseFolderCleanup(unittest.TestCase):
    def test_only_this_releases_files_are_removed(self):
        with tempfile.TemporaryDirectory(prefix="vortelline-releases-") as folder:
            earlier = artifact_names("1.2.2")
            kept = [name for name in earlier if name != "SHA256SUMS"] + ["notes.txt", "Vortelline-1.2.3-notes.txt"]
            os.makedirs(os.path.join(folder, "older"))
            for name in kept + artifact_names(VERSION):
                with open(os.path.join(folder, name), "w") as stream:
                    stream.write(name)

            result = clear(folder)

            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(folder)), sorted(kept + ["older"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
