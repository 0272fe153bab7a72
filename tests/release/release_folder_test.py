#!/usr/bin/python3
"""Checks the release folder as a download page would offer it: the six
artifacts, each named with the version, and SHA256SUMS covering each of them
with its right checksum. Nothing else of this version is there; files of
other releases that the folder kept (it may be the user's own) may be.

Usage: release_folder_test.py DIST_DIR VERSION"""

import hashlib
import os
import sys


def expected_artifacts(version):
    return {
        f"Vortelline-{version}-windows-x64-setup.exe",
        f"Vortelline-{version}-windows-x64.zip",
        f"vortelline_{version}-1_amd64.deb",
        f"Vortelline-{version}-linux-x64.tar.gz",
        f"vortelline_{version}-1_arm64.deb",
        f"Vortelline-{version}-linux-arm64.tar.gz",
    }


def read_checksums(path):
    checksums = {}
    with open(path, encoding="ascii") as listing:
        for line in listing:
            digest, name = line.rstrip("\n").split("  ", 1)
            checksums[name] = digest
    return checksums


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as file:
        for chunk in iter(lambda: file.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def main():
    dist, version = sys.argv[1:3]
    artifacts = expected_artifacts(version)
    failures = []

    present = set(os.listdir(dist))
    if not artifacts <= present:
        failures.append(f"missing: {sorted(artifacts - present)}")
    others_of_this_version = sorted(name for name in present - artifacts if version in name)
    if others_of_this_version or "SHA256SUMS" not in present:
        failures.append(f"the folder holds {sorted(present)}, not {sorted(artifacts | {'SHA256SUMS'})}")

    checksums = read_checksums(os.path.join(dist, "SHA256SUMS")) if "SHA256SUMS" in present else {}
    if set(checksums) != artifacts:
        failures.append(f"SHA256SUMS lists {sorted(checksums)}")
    for name in sorted(artifacts & present & set(checksums)):
        if sha256_of(os.path.join(dist, name)) != checksums[name]:
            failures.append(f"{name} does not match its checksum")

    for failure in failures:
        print(failure)
    if not failures:
        print(f"all {len(artifacts)} artifacts present, with matching checksums")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
