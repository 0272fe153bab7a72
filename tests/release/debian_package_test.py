#!/usr/bin/python3
"""Checks the Debian package as Debian's tools and a user see it:

- lintian finds nothing beyond the overrides the package ships with reasons;
- it holds exactly the expected files (the bundle and presets as built, the
  binaries, the menu entry, icons, manual pages and documentation);
- its fields: name, version, architecture, and dependencies that
  dpkg-shlibdeps computed (the C library among them, nothing from the build);
- unpacked, its vortelline-info reads its bundle, and Steinberg's validator
  (built into the Linux build's bin folder) passes every test on it.

Usage: debian_package_test.py PACKAGE.deb LINUX_BUILD_DIR"""

import os
import subprocess
import sys
import tempfile

BUNDLE = "usr/lib/vst3/Vortelline.vst3"
PRESETS = "usr/share/vst3/presets/Qev/Vortelline"
ICON_SIZES = (48, 128, 256)
# Names, or name prefixes ending in "-", of packages only a build needs.
BUILD_ONLY_PACKAGES = ("libgtest-", "googletest", "libbenchmark-", "gcc", "gcc-", "g++", "g++-", "clang", "clang-",
                       "cmake", "ninja-build", "ccache")
VALIDATOR_TIMEOUT_SECONDS = 600


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print(f"FAILED: {message}")


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


def relative_files(folder):
    files = set()
    for directory, _, names in os.walk(folder):
        for name in names:
            files.add(os.path.relpath(os.path.join(directory, name), folder))
    return files


def expected_files(build_dir):
    built_bundle = os.path.join(build_dir, "processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3")
    built_presets = os.path.join(build_dir, "presets/Qev/Vortelline")
    files = {f"{BUNDLE}/{name}" for name in relative_files(built_bundle)}
    files |= {f"{PRESETS}/{name}" for name in os.listdir(built_presets)}
    files |= {f"usr/bin/{name}" for name in ("vortelline", "vortelline-render", "vortelline-info")}
    files |= {f"usr/share/man/man1/{name}.1.gz" for name in ("vortelline", "vortelline-render", "vortelline-info")}
    files |= {f"usr/share/icons/hicolor/{size}x{size}/apps/com.qev.vortelline.png" for size in ICON_SIZES}
    files |= {"usr/share/applications/com.qev.vortelline.desktop", "usr/share/lintian/overrides/vortelline"}
    files |= {f"usr/share/doc/vortelline/{name}" for name in ("copyright", "changelog.gz", "changelog.Debian.gz")}
    return files


def packaged_files(package):
    """The package's files, and those of its entries not owned by root."""
    listing = run(["dpkg-deb", "--contents", package], check=True).stdout
    files, not_roots = set(), []
    for line in listing.splitlines():
        permissions, owner, *_, path = line.split(None, 5)
        if not permissions.startswith("d"):
            files.add(path.removeprefix("./"))
        if owner != "root/root":
            not_roots.append(f"{path} ({owner})")
    return files, not_roots


def check_lintian(checks, package):
    result = run(["lintian", "--fail-on", "error,warning", "--display-info", package])
    print("lintian:", result.stdout.strip() or "(nothing to say)")
    checks.expect(result.returncode == 0, f"lintian reports errors or warnings (exit {result.returncode})")


def check_fields(checks, package, version):
    def field(name):
        return run(["dpkg-deb", "--field", package, name], check=True).stdout.strip()

    checks.expect(field("Package") == "vortelline", f"package name {field('Package')}")
    checks.expect(field("Version") == f"{version}-1", f"version {field('Version')}, not {version}-1")
    checks.expect(field("Architecture") == "amd64", f"architecture {field('Architecture')}")
    depends = field("Depends")
    print("Depends:", depends)
    checks.expect("libc6 (>=" in depends, "no versioned libc6 dependency: not computed from the binaries")
    names = [dependency.split()[0] for dependency in depends.split(",")]
    for name in names:
        build_only = any(name.startswith(p) if p.endswith("-") else name == p for p in BUILD_ONLY_PACKAGES)
        checks.expect(not build_only, f"depends on {name}, a package only a build needs")


def check_unpacked(checks, package, folder, validator_program):
    subprocess.run(["dpkg-deb", "--extract", package, folder], check=True)
    bundle = os.path.join(folder, BUNDLE)
    info = run([os.path.join(folder, "usr/bin/vortelline-info"), bundle])
    checks.expect(info.returncode == 0 and "vendor:  Qev" in info.stdout,
                  f"vortelline-info does not read the packaged bundle: {info.stdout}{info.stderr}")

    validator = run([validator_program, "-e", bundle],
                    timeout=VALIDATOR_TIMEOUT_SECONDS)
    print("validator:", " ".join(line for line in validator.stdout.splitlines() if line.startswith("Result:")))
    checks.expect(validator.returncode == 0, f"the validator fails the packaged bundle:\n{validator.stdout[-3000:]}")


def main():
    package, build_dir = sys.argv[1:3]
    version = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../VERSION")).readline().strip()
    checks = Checks()

    check_lintian(checks, package)
    expected = expected_files(build_dir)
    packaged, not_roots = packaged_files(package)
    checks.expect(packaged == expected,
                  f"files missing: {sorted(expected - packaged)}; files not expected: {sorted(packaged - expected)}")
    checks.expect(not not_roots, f"entries not owned by root: {not_roots}")
    check_fields(checks, package, version)
    with tempfile.TemporaryDirectory() as folder:
        check_unpacked(checks, package, folder, os.path.join(build_dir, "bin", "validator"))

    print(f"{len(checks.failures)} failed check(s)" if checks.failures else "the package passed every check")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
