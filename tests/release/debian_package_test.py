#!/usr/bin/python3
"""Checks the Debian package as Debian's tools and a user see it:

- lintian finds nothing beyond the overrides the package ships with reasons;
- it holds exactly the expected files (the VST3 and LV2 bundles and the
  presets as built, the CLAP plug-in, the binaries, the menu entry, icons,
  manual pages and documentation), the plug-ins' files 644 and folders 755;
- its fields: name, version, architecture, and dependencies that
  dpkg-shlibdeps computed (the C library among them, nothing from the build);
- unpacked, the plug-ins are stripped, the CLAP plug-in is the build's (its
  build ID), its vortelline-info reads its VST3 bundle, Steinberg's validator
  (built into the Linux build's bin folder) passes every test on it, and
  lv2info finds the LV2 plug-in with the factory presets and the RT port.

The package's name says its architecture; LINUX_BUILD_DIR is the build of
that architecture it was made from, whose programs run under QEMU when the
architecture is not this machine's.

Usage: debian_package_test.py PACKAGE.deb LINUX_BUILD_DIR"""

import os
import re
import subprocess
import sys
import tempfile

import targets

BUNDLE = "usr/lib/vst3/Vortelline.vst3"
LV2_FOLDER = "usr/lib/lv2"
LV2_URI = "urn:qev:vortelline"
CLAP_PLUG_IN = "usr/lib/clap/Vortelline.clap"
BUILT_CLAP_PLUG_IN = "processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap"
BUILD_ID = re.compile(r"Build ID: ([0-9a-f]+)")
BUNDLE_FILE_MODE = "-rw-r--r--"
BUNDLE_FOLDER_MODE = "drwxr-xr-x"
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


def bundles(target):
    """Each plug-in bundle in the package: where the build puts it, and its binary."""
    return {
        BUNDLE: ("processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3",
                 f"Contents/{target.vst3_folder}/Vortelline.so"),
        f"{LV2_FOLDER}/Vortelline.lv2": ("processor/Vortelline_artefacts/Release/LV2/Vortelline.lv2", "libVortelline.so"),
    }


def expected_files(build_dir, target):
    built_presets = os.path.join(build_dir, "presets/Qev/Vortelline")
    files = {f"{bundle}/{name}" for bundle, (built, _) in bundles(target).items()
             for name in relative_files(os.path.join(build_dir, built))}
    files |= {f"{PRESETS}/{name}" for name in os.listdir(built_presets)}
    files.add(CLAP_PLUG_IN)
    files |= {f"usr/bin/{name}" for name in ("vortelline", "vortelline-render", "vortelline-info")}
    files |= {f"usr/share/man/man1/{name}.1.gz" for name in ("vortelline", "vortelline-render", "vortelline-info")}
    files |= {f"usr/share/icons/hicolor/{size}x{size}/apps/com.qev.vortelline.png" for size in ICON_SIZES}
    files |= {"usr/share/applications/com.qev.vortelline.desktop", "usr/share/lintian/overrides/vortelline"}
    files |= {f"usr/share/doc/vortelline/{name}" for name in ("copyright", "changelog.gz", "changelog.Debian.gz")}
    return files


def packaged_files(package, target):
    """The package's files, those of its entries not owned by root, and the
    plug-ins' entries whose permissions are not a plug-in's."""
    listing = run(["dpkg-deb", "--contents", package], check=True).stdout
    files, not_roots, wrong_modes = set(), [], []
    for line in listing.splitlines():
        permissions, owner, *_, path = line.split(None, 5)
        if not permissions.startswith("d"):
            files.add(path.removeprefix("./"))
        if owner != "root/root":
            not_roots.append(f"{path} ({owner})")
        relative = path.removeprefix("./")
        of_plug_in = relative == CLAP_PLUG_IN or any(relative.startswith(f"{bundle}/") for bundle in bundles(target))
        if of_plug_in and permissions not in (BUNDLE_FILE_MODE, BUNDLE_FOLDER_MODE):
            wrong_modes.append(f"{path} ({permissions})")
    return files, not_roots, wrong_modes


def check_lintian(checks, package):
    result = run(["lintian", "--fail-on", "error,warning", "--display-info", package])
    print("lintian:", result.stdout.strip() or "(nothing to say)")
    checks.expect(result.returncode == 0, f"lintian reports errors or warnings (exit {result.returncode})")


def check_fields(checks, package, version, target):
    def field(name):
        return run(["dpkg-deb", "--field", package, name], check=True).stdout.strip()

    checks.expect(field("Package") == "vortelline", f"package name {field('Package')}")
    checks.expect(field("Version") == f"{version}-1", f"version {field('Version')}, not {version}-1")
    checks.expect(field("Architecture") == target.debian_architecture, f"architecture {field('Architecture')}")
    depends = field("Depends")
    print("Depends:", depends)
    checks.expect("libc6 (>=" in depends, "no versioned libc6 dependency: not computed from the binaries")
    names = [dependency.split()[0] for dependency in depends.split(",")]
    for name in names:
        build_only = any(name.startswith(p) if p.endswith("-") else name == p for p in BUILD_ONLY_PACKAGES)
        checks.expect(not build_only, f"depends on {name}, a package only a build needs")


def check_stripped(checks, folder, target):
    plug_ins = [os.path.join(bundle, binary) for bundle, (_, binary) in bundles(target).items()] + [CLAP_PLUG_IN]
    for plug_in in plug_ins:
        sections = run(["readelf", "-S", "-W", os.path.join(folder, plug_in)])
        checks.expect(sections.returncode == 0 and ".symtab" not in sections.stdout,
                      f"{plug_in} is not stripped: {sections.stderr}")


def build_id(path):
    """The ELF file's GNU build ID, which stripping keeps, or None."""
    found = BUILD_ID.search(run(["readelf", "-n", path]).stdout)
    return found[1] if found else None


def check_clap_is_the_builds(checks, folder, build_dir):
    built = build_id(os.path.join(build_dir, BUILT_CLAP_PLUG_IN))
    packaged = build_id(os.path.join(folder, CLAP_PLUG_IN))
    checks.expect(built is not None, f"the build's {BUILT_CLAP_PLUG_IN} has no build ID to compare by")
    checks.expect(packaged == built, f"{CLAP_PLUG_IN} has the build ID {packaged}, not the build's {built}")


def lv2info_presets(listing):
    """The preset names in lv2info's listing, the block after "Presets:"."""
    block = listing.partition("\tPresets:")[2].partition("\n\n")[0]
    return sorted(line.strip() for line in block.splitlines() if line.strip())


def check_lv2(checks, folder):
    """lv2info, as an LV2 host would, finds the plug-in in the unpacked
    package alone, with a preset for each VST3 factory preset."""
    info = run(["lv2info", LV2_URI], env={**os.environ, "LV2_PATH": os.path.join(folder, LV2_FOLDER)})
    checks.expect(info.returncode == 0 and re.search(r"^\tName:\s+Vortelline$", info.stdout, re.MULTILINE),
                  f"lv2info does not find the packaged LV2 plug-in: {info.stdout[:2000]}{info.stderr}")
    factory = sorted(name.removesuffix(".vstpreset") for name in os.listdir(os.path.join(folder, PRESETS)))
    presets = lv2info_presets(info.stdout)
    checks.expect(presets == factory, f"lv2info lists the presets {presets}, not the factory ones {factory}")
    checks.expect(re.search(r"^\t\tSymbol:\s+RT$", info.stdout, re.MULTILINE), "lv2info lists no RT port")


def check_unpacked(checks, package, folder, build_dir, target):
    subprocess.run(["dpkg-deb", "--extract", package, folder], check=True)
    check_stripped(checks, folder, target)
    check_clap_is_the_builds(checks, folder, build_dir)
    check_lv2(checks, folder)
    bundle = os.path.join(folder, BUNDLE)
    info = run(target.command(os.path.join(folder, "usr/bin/vortelline-info"), bundle))
    checks.expect(info.returncode == 0 and "vendor:  Qev" in info.stdout,
                  f"vortelline-info does not read the packaged bundle: {info.stdout}{info.stderr}")

    validator = run(target.command(os.path.join(build_dir, "bin", "validator"), "-e", bundle),
                    timeout=VALIDATOR_TIMEOUT_SECONDS)
    print("validator:", " ".join(line for line in validator.stdout.splitlines() if line.startswith("Result:")))
    checks.expect(validator.returncode == 0, f"the validator fails the packaged bundle:\n{validator.stdout[-3000:]}")


def main():
    package, build_dir = sys.argv[1:3]
    version = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../VERSION")).readline().strip()
    target = targets.of_package(package)
    checks = Checks()

    check_lintian(checks, package)
    expected = expected_files(build_dir, target)
    packaged, not_roots, wrong_modes = packaged_files(package, target)
    checks.expect(packaged == expected,
                  f"files missing: {sorted(expected - packaged)}; files not expected: {sorted(packaged - expected)}")
    checks.expect(not not_roots, f"entries not owned by root: {not_roots}")
    checks.expect(not wrong_modes, f"plug-in entries not {BUNDLE_FILE_MODE} or {BUNDLE_FOLDER_MODE}: {wrong_modes}")
    check_fields(checks, package, version, target)
    with tempfile.TemporaryDirectory() as folder:
        check_unpacked(checks, package, folder, build_dir, target)

    print(f"{len(checks.failures)} failed check(s)" if checks.failures else "the package passed every check")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
