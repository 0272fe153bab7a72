#!/usr/bin/python3
"""Checks how the fetch scripts treat a pinned Debian version that the
archive no longer serves, against the archive's real indexes (read through
the mirror of the system's apt sources into temporary folders; no package or
source is downloaded):

- scripts/lib/pinned-version.sh takes the version the suite serves now in
  place of a pin that is gone, says so in one line on stderr, and takes a
  served pin as it is; for a pin held to its upstream version (JUCE, the
  MinGW-w64 headers) it stops, naming the variable to set, when the suite
  serves no other revision of that upstream version; a version only another
  suite, another kind of index or the installed packages know is no stand-in;
- fetch-juce.sh and fetch-windows-deps.sh stop in that case before they
  download anything, and say what to change;
- fetch-windows-deps.sh and fetch-vst3sdk.sh take the tree they cached of
  the version standing in for a pin that is gone, after one line saying so;
- fetch-windows-deps.sh takes a cached sysroot only when it was built from
  the versions it resolves now.

Usage: pinned_version_test.py"""

import functools
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
CURRENT_SUITE = "trixie"
IMAGE_LIBS_SUITE = "bookworm"
INDEX_OF_KIND = {"source": "Sources", "binary": "Packages"}
PIN_VARIABLES = ("JUCE_DEB_VERSION", "JUCE_DEB_SUITE", "MINGW_DEB_VERSION", "MINGW_DEB_SUITE", "PNG_DEB_VERSION",
                 "JPEG_DEB_VERSION", "IMAGE_LIBS_SUITE", "VST3SDK_DEB_VERSION", "VST3SDK_DEB_SUITE")
# Reading the indexes of two suites takes seconds; this is for a slow mirror.
APT_TIMEOUT_SECONDS = 900
# Files the archive serves; none may appear when a script stops on a pin.
DOWNLOADED_SUFFIXES = (".dsc", ".deb", ".tar.gz", ".tar.xz", ".tar.bz2")

# Runs resolve_pinned_version with the private apt configuration in $2 and
# the arguments after it: the version on stdout, or the reason it stopped on
# stderr with exit status 1.
RESOLVE_SCRIPT = r"""
set -euo pipefail
source "$1/scripts/lib/debian-mirror.sh"
source "$1/scripts/lib/pinned-version.sh"
private_apt_options "$2"
shift 2
if resolve_pinned_version "$@"; then
    echo "$PINNED_VERSION"
else
    echo "$PINNED_VERSION_PROBLEM" >&2
    exit 1
fi
"""

SETUP_SCRIPT = r"""
set -euo pipefail
source "$1/scripts/lib/debian-mirror.sh"
uri=$(debian_mirror_uri)
[ -n "$uri" ] || { echo "no Debian mirror in the system's apt sources" >&2; exit 1; }
private_apt_setup "$2" "deb [signed-by=$3] $uri $4 main" "deb-src [signed-by=$3] $uri $4 main" \
    "deb-src [signed-by=$3] $uri $5 main" || { cat "$2/update.log" >&2; exit 1; }
"""

MADISON_SCRIPT = r"""
set -euo pipefail
source "$1/scripts/lib/debian-mirror.sh"
private_apt_options "$2"
apt-cache "${PRIVATE_APT_OPTIONS[@]}" madison "$3"
"""

# (what, kind, package, a pin no suite serves, suite, variable, match)
GONE_PINS = (
    ("JUCE", "source", "juce", "8.0.6+ds-999", CURRENT_SUITE, "JUCE_DEB_VERSION", "same-upstream"),
    ("MinGW-w64 headers", "binary", "mingw-w64-x86-64-dev", "12.0.0-999", CURRENT_SUITE, "MINGW_DEB_VERSION",
     "same-upstream"),
    ("libpng", "source", "libpng1.6", "1.6.39-2+deb12u999", IMAGE_LIBS_SUITE, "PNG_DEB_VERSION", "any"),
    ("libpng of an upstream version the suite never had", "source", "libpng1.6", "1.5.0-1", IMAGE_LIBS_SUITE,
     "PNG_DEB_VERSION", "any"),
    ("libjpeg-turbo", "source", "libjpeg-turbo", "1:2.1.5-999", IMAGE_LIBS_SUITE, "JPEG_DEB_VERSION", "any"),
    ("VST3 SDK", "source", "vst3sdk", "3.7.10.14+~4.13.3-999", CURRENT_SUITE, "VST3SDK_DEB_VERSION", "any"),
)

# (what, kind, package, pin, suite, variable, match, the reason it stops)
NO_STAND_IN = (
    ("a JUCE release the suite never had", "source", "juce", "8.0.999+ds-1", CURRENT_SUITE, "JUCE_DEB_VERSION",
     "same-upstream", "juce 8.0.999+ds-1 is no longer served by trixie, nor is any other revision of 8.0.999+ds"),
    ("a JUCE release only the previous suite serves", "source", "juce", "7.0.5+ds-1", CURRENT_SUITE,
     "JUCE_DEB_VERSION", "same-upstream",
     "juce 7.0.5+ds-1 is no longer served by trixie, nor is any other revision of 7.0.5+ds"),
    ("a MinGW-w64 release the suite never had", "binary", "mingw-w64-x86-64-dev", "12.999.0-1", CURRENT_SUITE,
     "MINGW_DEB_VERSION", "same-upstream",
     "mingw-w64-x86-64-dev 12.999.0-1 is no longer served by trixie, nor is any other revision of 12.999.0"),
    # bookworm's source index lists it, and this machine may have it installed.
    ("a MinGW-w64 release only the previous suite's sources know", "binary", "mingw-w64-x86-64-dev", "10.0.0-3",
     CURRENT_SUITE, "MINGW_DEB_VERSION", "same-upstream",
     "mingw-w64-x86-64-dev 10.0.0-3 is no longer served by trixie, nor is any other revision of 10.0.0"),
    ("a source package asked for as a binary one", "binary", "juce", "8.0.6+ds-2", CURRENT_SUITE,
     "JUCE_DEB_VERSION", "any", "trixie serves no juce binary package"),
    ("a package the suite does not have", "source", "vortelline-no-such-source", "1.0-1", CURRENT_SUITE,
     "VST3SDK_DEB_VERSION", "any", "trixie serves no vortelline-no-such-source source package"),
)


def run(command, **keywords):
    return subprocess.run(command, capture_output=True, text=True, timeout=APT_TIMEOUT_SECONDS, **keywords)


def upstream_of(version):
    return version.rsplit("-", 1)[0]


def compare_versions(first, second):
    if first == second:
        return 0
    return 1 if run(["dpkg", "--compare-versions", first, "gt", second]).returncode == 0 else -1


def newest(versions):
    return max(versions, key=functools.cmp_to_key(compare_versions))


def script_environment(cache, pins):
    """The caller's environment without its own pins, with the cache and the pins given."""
    environment = {name: value for name, value in os.environ.items() if name not in PIN_VARIABLES}
    environment.update(pins, VORTELLINE_CACHE=cache)
    return environment


def run_script(name, cache, pins):
    return run(["bash", os.path.join(REPOSITORY, "scripts", name)], env=script_environment(cache, pins))


def downloaded_files(folder):
    return [os.path.join(directory, name) for directory, _, names in os.walk(folder)
            for name in names if name.endswith(DOWNLOADED_SUFFIXES)]


def sysroot_stamp(mingw, png, jpeg):
    """What fetch-windows-deps.sh writes into a sysroot's .complete file."""
    return f"mingw-w64={mingw}\nlibpng1.6={png}\nlibjpeg-turbo={jpeg}\n"


def seed_tree(cache, name, complete):
    """A tree as a fetch script leaves it in its cache, marked complete."""
    tree = os.path.join(cache, name)
    os.makedirs(tree)
    with open(os.path.join(tree, ".complete"), "w") as marker:
        marker.write(complete)
    return tree


class ArchiveIndexes:
    """A private apt configuration with the indexes of the two suites the
    fetch scripts read, in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vortelline-pinned-version-test-")
        self.work = os.path.join(self.folder, "apt")
        result = run(["bash", "-c", SETUP_SCRIPT, "bash", REPOSITORY, self.work, KEYRING, CURRENT_SUITE,
                      IMAGE_LIBS_SUITE])
        if result.returncode != 0:
            shutil.rmtree(self.folder)
            raise RuntimeError(f"reading the archive's indexes failed:\n{result.stderr}")

    def served(self, kind, package, suite):
        """The versions of PACKAGE in SUITE's index of KIND, read from apt-cache madison here."""
        listing = run(["bash", "-c", MADISON_SCRIPT, "bash", REPOSITORY, self.work, package])
        versions = set()
        for line in listing.stdout.splitlines():
            name, version, origin = (field.strip() for field in line.split("|"))
            words = origin.split()
            if name == package and words[-1] == INDEX_OF_KIND[kind] and words[1].startswith(suite + "/"):
                versions.add(version)
        return versions

    def resolve(self, *arguments):
        return run(["bash", "-c", RESOLVE_SCRIPT, "bash", REPOSITORY, self.work, *arguments])


INDEXES = None


def setUpModule():
    global INDEXES
    INDEXES = ArchiveIndexes()


def tearDownModule():
    shutil.rmtree(INDEXES.folder)


class ResolvePinnedVersion(unittest.TestCase):
    def test_a_pin_that_is_gone_gives_way_to_the_version_served_now(self):
        for what, kind, package, pin, suite, variable, match in GONE_PINS:
            with self.subTest(what):
                served = INDEXES.served(kind, package, suite)
                candidates = {version for version in served
                              if match == "any" or upstream_of(version) == upstream_of(pin)}
                self.assertTrue(candidates, f"{suite} serves no {package} to stand in for {pin}; was the pin updated?")
                self.assertNotIn(pin, served)

                result = INDEXES.resolve("fetch-test", kind, package, pin, suite, variable, match)
                self.assertEqual(result.returncode, 0, result.stderr)
                stand_in = newest(candidates)
                self.assertEqual(result.stdout, f"{stand_in}\n")
                self.assertEqual(result.stderr,
                                 f"fetch-test: {package} {pin} is no longer served by {suite}; using {stand_in}, "
                                 f"the version it serves now (set {variable} to choose another)\n")

                served_pin = INDEXES.resolve("fetch-test", kind, package, stand_in, suite, variable, match)
                self.assertEqual((served_pin.returncode, served_pin.stdout, served_pin.stderr),
                                 (0, f"{stand_in}\n", ""), "a served pin is taken as it is, without a word")

    def test_without_a_stand_in_it_stops_naming_the_variable(self):
        for what, kind, package, pin, suite, variable, match, reason in NO_STAND_IN:
            with self.subTest(what):
                result = INDEXES.resolve("fetch-test", kind, package, pin, suite, variable, match)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(reason), result.stderr)
                if "no longer served" in reason:
                    self.assertIn(f"set {variable} to a version it serves", result.stderr)


class FetchScriptsOnAPinThatIsGone(unittest.TestCase):
    """The scripts themselves, with a cache folder of their own that only
    ever gets the archive's indexes."""

    @classmethod
    def setUpClass(cls):
        cls.cache = tempfile.mkdtemp(prefix="vortelline-pinned-version-cache-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.cache)

    def test_a_release_that_is_gone_stops_the_script_before_any_download(self):
        cases = (
            # (script, pins, the start of its message, what the message has to name)
            ("fetch-juce.sh", {"JUCE_DEB_VERSION": "8.0.999+ds-1"},
             "fetch-juce: juce 8.0.999+ds-1 is no longer served by trixie",
             ("set JUCE_DEB_VERSION to a version it serves", "cmake/juce-patches")),
            ("fetch-windows-deps.sh", {"MINGW_DEB_VERSION": "12.999.0-1"},
             "fetch-windows-deps: mingw-w64-x86-64-dev 12.999.0-1 is no longer served by trixie",
             ("set MINGW_DEB_VERSION to a version it serves", "cmake/juce-patches")),
        )
        for script, pins, start, names in cases:
            with self.subTest(script):
                result = run_script(script, self.cache, pins)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(start), result.stderr)
                for name in names:
                    self.assertIn(name, result.stderr)
                self.assertEqual(downloaded_files(self.cache), [])

    def test_a_cached_tree_of_the_version_standing_in_is_taken_after_one_line(self):
        mingw = newest(INDEXES.served("binary", "mingw-w64-x86-64-dev", CURRENT_SUITE))
        png = newest(INDEXES.served("source", "libpng1.6", IMAGE_LIBS_SUITE))
        jpeg = newest(INDEXES.served("source", "libjpeg-turbo", IMAGE_LIBS_SUITE))
        sdk = newest(INDEXES.served("source", "vst3sdk", CURRENT_SUITE))
        gone_png = "1.6.39-2+deb12u999"
        gone_sdk = f"{upstream_of(sdk)}-999"
        cases = (
            # (script, pins, the tree it made before, that tree's .complete file, the line it says)
            ("fetch-windows-deps.sh",
             {"MINGW_DEB_VERSION": mingw, "PNG_DEB_VERSION": gone_png, "JPEG_DEB_VERSION": jpeg},
             f"mingw-w64-{mingw}-sysroot", sysroot_stamp(mingw, png, jpeg),
             f"fetch-windows-deps: libpng1.6 {gone_png} is no longer served by {IMAGE_LIBS_SUITE}; "
             f"using {png}, the version it serves now (set PNG_DEB_VERSION to choose another)\n"),
            ("fetch-vst3sdk.sh", {"VST3SDK_DEB_VERSION": gone_sdk}, f"vst3sdk-{sdk}", "",
             f"fetch-vst3sdk: vst3sdk {gone_sdk} is no longer served by {CURRENT_SUITE}; "
             f"using {sdk}, the version it serves now (set VST3SDK_DEB_VERSION to choose another)\n"),
        )
        for script, pins, tree_name, complete, line in cases:
            with self.subTest(script):
                tree = seed_tree(self.cache, tree_name, complete)
                result = run_script(script, self.cache, pins)
                shutil.rmtree(tree)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f"{tree}\n", line))
                self.assertEqual(downloaded_files(self.cache), [])


class WindowsSysrootCache(unittest.TestCase):
    """Which cached sysroot fetch-windows-deps.sh takes without asking the
    archive. A plain file where its apt folder would go makes any attempt to
    read the archive fail at once, so a sysroot that is not taken shows as
    that failure."""

    PINS = {"MINGW_DEB_VERSION": "12.0.0-5", "PNG_DEB_VERSION": "1.6.39-2+deb12u5", "JPEG_DEB_VERSION": "1:2.1.5-2"}

    def setUp(self):
        self.cache = tempfile.mkdtemp(prefix="vortelline-sysroot-cache-")
        self.addCleanup(shutil.rmtree, self.cache)
        with open(os.path.join(self.cache, "apt-windows"), "w") as blocker:
            blocker.write("not a folder\n")

    def test_a_sysroot_is_taken_only_for_the_versions_it_was_built_from(self):
        mingw, png, jpeg = (self.PINS[name] for name in ("MINGW_DEB_VERSION", "PNG_DEB_VERSION", "JPEG_DEB_VERSION"))
        cases = (
            # (what the sysroot was built from, its .complete file, taken)
            ("the pinned versions", sysroot_stamp(mingw, png, jpeg), True),
            ("another libpng", sysroot_stamp(mingw, "1.6.39-2+deb12u4", jpeg), False),
            ("another libjpeg-turbo", sysroot_stamp(mingw, png, "1:2.1.5-1"), False),
            ("versions nobody wrote down", "", False),
        )
        for what, stamp, taken in cases:
            with self.subTest(what):
                sysroot = seed_tree(self.cache, f"mingw-w64-{mingw}-sysroot", stamp)
                result = run_script("fetch-windows-deps.sh", self.cache, self.PINS)
                shutil.rmtree(sysroot)
                if taken:
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (0, f"{sysroot}\n", ""))
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertEqual(result.stdout, "")
                    self.assertIn("could not read the package indexes", result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
