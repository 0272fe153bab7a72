#!/usr/bin/python3
"""Checks the portable Linux tarball as a user meets it:

- it holds exactly the release's files under one top folder, every entry
  owned by root with one time stamp, in sorted order, gzip without a name or
  time; the programs and plug-ins executable and stripped; the CLAP plug-in
  built for the tarball's processor and exporting the entry CLAP hosts look
  for; INSTALL names the oldest glibc and libstdc++ that the packed programs
  really need;
- its install.sh --user puts each file where INSTALL says, byte for byte,
  with a menu entry starting the installed application; the installed
  vortelline-info reads the installed VST3 bundle, and lv2info finds the
  installed LV2 plug-in with the factory presets;
- a second install over the first replaces every file, in the bundles too;
- --uninstall --user takes out exactly that, leaving a preset the user saved
  beside the factory ones and another maker's plug-in in the CLAP folder,
  also after a second install over the first;
- --system, staged under DESTDIR, does the same under /usr/local;
- bad requests, and targets it cannot write, change nothing.

Everything is installed under temporary folders: the real HOME and
/usr/local are never written.

The tarball's name says its architecture; the programs of another
architecture than this machine's run under QEMU.

Usage: linux_tarball_test.py TARBALL"""

import gzip
import hashlib
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest

import targets

TARBALL_NAME = re.compile(r"(Vortelline-(\d+\.\d+\.\d+)-linux-([a-z0-9]+))\.tar\.gz")
PROGRAMS = ("vortelline", "vortelline-render", "vortelline-info")
APPLICATION = "vortelline"
VST3_BUNDLE = "Vortelline.vst3"
LV2_BUNDLE = "Vortelline.lv2"
LV2_URI = "urn:qev:vortelline"
BUNDLES = (VST3_BUNDLE, LV2_BUNDLE)
CLAP_PLUG_IN = "Vortelline.clap"
# The symbol a CLAP host looks the plug-in up by.
CLAP_ENTRY = "clap_entry"
# Where the ELF header keeps the file's type and machine, and the type of a
# shared object.
ELF_TYPE_AND_MACHINE = struct.Struct("<HH")
ELF_TYPE_OFFSET = 16
ELF_SHARED_OBJECT = 3
DESKTOP_ENTRY = "com.qev.vortelline.desktop"
DESKTOP_TEMPLATE = f"share/applications/{DESKTOP_ENTRY}.in"
ICON = "com.qev.vortelline.png"
LARGEST_ICON_SIZE = 256
PRESET_NAME = re.compile(r"presets/[^/]+\.vstpreset")
ICON_NAME = re.compile(r"share/icons/hicolor/(\d+)x\1/apps/" + re.escape(ICON))
# glibc's and GCC's own, whose versions INSTALL states instead, beside the
# target's loader.
RUNTIME_LIBRARIES = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"}
EXECUTABLE_MODE = 0o755
DATA_MODE = 0o644
# gzip's header: flags at byte 3 (bit 3 says a file name follows), then the
# time stamp in bytes 4 to 7.
GZIP_NAME_FLAG = 0x08
GZIP_FLAGS_OFFSET = 3
GZIP_TIME = slice(4, 8)
# A user name with characters that a shell or a desktop entry would take for
# their own, so that every path the installer writes has to be quoted right.
HOME_NAME = 'home of "Jo" $USER 100%'
USER_PRESET = "My Own Sweep.vstpreset"
OTHER_CLAP_PLUG_IN = ".clap/Other Maker.clap"
DAMAGED = b"damaged"
MANIFEST = "vortelline/installed-files"
UNPRIVILEGED_ID = "65534"
INFO_TIMEOUT_SECONDS = 60


def run(command, env=None, cwd=None):
    return subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd)


def file_digest(path):
    with open(path, "rb") as stream:
        return hashlib.sha256(stream.read()).hexdigest()


def snapshot(folder):
    """Every file, folder and link under folder, by relative path, with its
    kind, permission bits and content (or link target)."""
    entries = {}
    for directory, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, folder)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                entries[relative] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                entries[relative] = ("folder", stat.S_IMODE(info.st_mode))
            else:
                entries[relative] = ("file", stat.S_IMODE(info.st_mode), file_digest(path))
    return entries


def ancestors(relative_path):
    parent = os.path.dirname(relative_path)
    while parent:
        yield parent
        parent = os.path.dirname(parent)


def symbol_version_floor(files, prefix):
    """The highest PREFIX_x.y version that the ELF files need, read from
    readelf's list of needed versions."""
    versions = set()
    for path in files:
        listing = run(["readelf", "-V", "-W", path]).stdout
        needs = listing.partition("Version needs section")[2]
        versions |= set(re.findall(rf"Name: {prefix}_([0-9.]+)", needs))
    return max(versions, key=lambda version: tuple(int(part) for part in version.split(".")), default=None)


def linked_libraries(files):
    libraries = set()
    for path in files:
        libraries |= set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", path]).stdout))
    return libraries


def desktop_exec_path(entry_text):
    """The one quoted argument of the entry's Exec key, unescaped as the
    Desktop Entry rules say: first the string value, then the quoting."""
    line = next(line for line in entry_text.splitlines() if line.startswith("Exec="))
    value = re.sub(r"\\(.)", lambda match: {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(match[1], match[1]),
                   line[len("Exec="):])
    quoted = re.fullmatch(r'"((?:[^"`$\\]|\\["`$\\])*)"', value)
    if quoted is None:
        raise AssertionError(f"Exec is not one quoted argument: {line}")
    return re.sub(r'\\(["`$\\])', r"\1", quoted[1]).replace("%%", "%")


class Release:
    """The tarball, read once and unpacked once as a user would."""

    def __init__(self, tarball):
        match = TARBALL_NAME.fullmatch(os.path.basename(tarball))
        if match is None:
            raise SystemExit(f"{tarball}: not named Vortelline-<version>-linux-<architecture>.tar.gz")
        self.tarball = tarball
        self.top, self.version = match[1], match[2]
        self.target = targets.by_tarball_architecture(match[3])
        # Each plug-in bundle's files, its binary first.
        self.bundles = {
            VST3_BUNDLE: (f"Contents/{self.target.vst3_folder}/Vortelline.so", "Contents/Resources/moduleinfo.json"),
            LV2_BUNDLE: ("libVortelline.so", "manifest.ttl", "dsp.ttl", "ui.ttl", "presets.ttl"),
        }
        self.plug_in_binaries = (*(f"{bundle}/{files[0]}" for bundle, files in self.bundles.items()), CLAP_PLUG_IN)
        self.fixed_files = (
            {"install.sh", "INSTALL", "LICENSE", "LICENSE-DejaVu-Sans", DESKTOP_TEMPLATE, CLAP_PLUG_IN}
            | {f"{bundle}/{name}" for bundle, files in self.bundles.items() for name in files}
            | {f"bin/{name}" for name in PROGRAMS}
            | {f"share/man/man1/{name}.1.gz" for name in PROGRAMS}
        )
        with tarfile.open(tarball) as archive:
            self.members = archive.getmembers()
        self.workspace = tempfile.mkdtemp(prefix="vortelline-tarball-")
        # An unprivileged user runs install.sh from here in one check.
        os.chmod(self.workspace, EXECUTABLE_MODE)
        unpacked = run(["tar", "-xzf", os.path.abspath(tarball), "-C", self.workspace])
        if unpacked.returncode != 0:
            raise SystemExit(f"{tarball}: tar could not unpack it: {unpacked.stderr}")
        self.folder = os.path.join(self.workspace, self.top)

    def names(self):
        """Entry names relative to the top folder; the top folder is ''."""
        return [os.path.relpath(member.name, self.top) if member.name != self.top else "" for member in self.members]

    def files(self):
        return {name for name, member in zip(self.names(), self.members) if member.isfile()}

    def presets(self):
        return sorted(name for name in self.files() if PRESET_NAME.fullmatch(name))

    def path(self, relative):
        return os.path.join(self.folder, relative)

    def elf_files(self):
        found = []
        for name in sorted(self.files()):
            with open(self.path(name), "rb") as stream:
                if stream.read(4) == b"\x7fELF":
                    found.append(self.path(name))
        return found


RELEASE = None


def in_bundle(name):
    return name.split("/", 1)[0] in BUNDLES


def lv2info_presets(listing):
    """The preset names in lv2info's listing, the block after "Presets:"."""
    block = listing.partition("\tPresets:")[2].partition("\n\n")[0]
    return sorted(line.strip() for line in block.splitlines() if line.strip())


def destinations(plug_ins, presets, programs, share):
    """Where an install puts each of the tarball's files (by its name in the
    tarball), given the scope's folders, plug_ins naming each bundle's; the
    menu entry comes apart."""
    placed = {}
    for name in RELEASE.files():
        bundle = name.split("/", 1)[0]
        if bundle in plug_ins:
            placed[name] = os.path.join(plug_ins[bundle], name)
        elif PRESET_NAME.fullmatch(name):
            placed[name] = os.path.join(presets, os.path.basename(name))
        elif name.startswith("bin/"):
            placed[name] = os.path.join(programs, os.path.basename(name))
        elif name.startswith(("share/icons/", "share/man/")):
            placed[name] = os.path.join(share, name[len("share/"):])
    return placed


def user_plug_ins(home):
    return {VST3_BUNDLE: os.path.join(home, ".vst3"), LV2_BUNDLE: os.path.join(home, ".lv2"),
            CLAP_PLUG_IN: os.path.join(home, ".clap")}


def system_plug_ins(root):
    return {VST3_BUNDLE: os.path.join(root, "usr/local/lib/vst3"), LV2_BUNDLE: os.path.join(root, "usr/local/lib/lv2"),
            CLAP_PLUG_IN: os.path.join(root, "usr/local/lib/clap")}


def user_destinations(home, share=None):
    return destinations(user_plug_ins(home), os.path.join(home, ".vst3/presets/Qev/Vortelline"),
                        os.path.join(home, ".local/bin"), share or os.path.join(home, ".local/share"))


def system_destinations(root):
    local = os.path.join(root, "usr/local")
    return destinations(system_plug_ins(root), os.path.join(local, "share/vst3/presets/Qev/Vortelline"),
                        os.path.join(local, "bin"), os.path.join(local, "share"))


class InstallerCase(unittest.TestCase):
    """Each check gets a fresh folder holding a HOME with files of the user's
    own in folders the install also writes to, another maker's CLAP plug-in
    among them."""

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="vortelline-install-")
        self.home = os.path.join(self.scratch, HOME_NAME)
        self.own_files = {".local/bin/other-tool": b"#!/bin/sh\n", ".local/share/applications/other.desktop": b"[Desktop Entry]\n",
                          ".config/Vortelline/Vortelline.settings": b"<settings/>\n",
                          OTHER_CLAP_PLUG_IN: b"another maker's plug-in"}
        for name, content in self.own_files.items():
            self.write(os.path.join(self.home, name), content)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    @staticmethod
    def write(path, content):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as stream:
            stream.write(content)

    def environment(self, **extra):
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "LC_ALL": "C"}
        environment.update(extra)
        return environment

    def install(self, *arguments, expected_code=0, cwd=None, **extra_environment):
        """Runs install.sh as documented (./install.sh from its folder) unless
        cwd says where to run it from by its absolute path."""
        command = ["./install.sh"] if cwd is None else [RELEASE.path("install.sh")]
        result = run(command + list(arguments), env=self.environment(**extra_environment), cwd=cwd or RELEASE.folder)
        self.assertEqual(result.returncode, expected_code,
                         f"install.sh {' '.join(arguments)} exited {result.returncode}\n"
                         f"stdout:\n{result.stdout}\nstderr:\n{result.stderr}")
        return result

    def assert_same_tree(self, before, after, message):
        self.assertEqual(sorted(set(after) - set(before)), [], f"{message}: left behind")
        self.assertEqual(sorted(set(before) - set(after)), [], f"{message}: removed")
        changed = sorted(name for name in before if before[name] != after[name])
        self.assertEqual(changed, [], f"{message}: changed")

    def assert_installed(self, placed, plug_ins, desktop_entry, application, installed_files, output):
        """Each file is byte for byte the tarball's, in place and printed, and
        nothing else was added beside the menu entry and the list of files."""
        for name, destination in placed.items():
            with self.subTest(file=name):
                self.assertTrue(os.path.isfile(destination), f"{destination} was not installed")
                self.assertEqual(file_digest(destination), file_digest(RELEASE.path(name)), f"{destination} differs")
                if name.startswith("bin/"):
                    self.assertTrue(os.access(destination, os.X_OK), f"{destination} is not executable")
                if not in_bundle(name):
                    self.assertIn(destination, output, f"install.sh did not print {destination}")
        for bundle, folder in plug_ins.items():
            self.assertIn(f"Installed {os.path.join(folder, bundle)}\n", output)
        with open(desktop_entry, encoding="utf-8") as stream:
            entry = stream.read()
        self.assertEqual(desktop_exec_path(entry), application, f"{desktop_entry} starts another program")
        self.assertIn("Icon=com.qev.vortelline\n", entry)
        self.assertEqual(installed_files, set(placed.values()) | {desktop_entry},
                         "install.sh installed other files than the release's")


class TarballContents(unittest.TestCase):
    def test_it_holds_exactly_the_release_files(self):
        files = RELEASE.files()
        presets = RELEASE.presets()
        icons = {name for name in files if ICON_NAME.fullmatch(name)}
        self.assertGreaterEqual(len(presets), 1, "no factory presets")
        self.assertIn(f"share/icons/hicolor/{LARGEST_ICON_SIZE}x{LARGEST_ICON_SIZE}/apps/{ICON}", icons)
        self.assertEqual(sorted(files - RELEASE.fixed_files - set(presets) - icons), [], "unexpected files")
        self.assertEqual(sorted(RELEASE.fixed_files - files), [], "missing files")
        folders = {name for name, member in zip(RELEASE.names(), RELEASE.members) if member.isdir()}
        needed_folders = {folder for name in files for folder in ancestors(name)} | {""}
        self.assertEqual(folders, needed_folders, "folders differ from the ones holding the files")
        self.assertTrue(all(member.isfile() or member.isdir() for member in RELEASE.members), "links or devices")
        self.assertTrue(all(member.name == RELEASE.top or member.name.startswith(RELEASE.top + "/")
                            for member in RELEASE.members), "entries outside the top folder")

    def test_entries_are_root_owned_sorted_with_one_time_stamp(self):
        for member in RELEASE.members:
            with self.subTest(entry=member.name):
                self.assertEqual((member.uid, member.gid), (0, 0))
                self.assertIn(member.uname, ("", "root"))
                self.assertIn(member.gname, ("", "root"))
        self.assertEqual(len({member.mtime for member in RELEASE.members}), 1, "time stamps differ")
        names = [member.name for member in RELEASE.members]
        self.assertEqual(names, sorted(names, key=lambda name: name.split("/")), "entries are not in sorted order")
        with open(RELEASE.tarball, "rb") as stream:
            header = stream.read(GZIP_TIME.stop)
        self.assertEqual(header[GZIP_FLAGS_OFFSET] & GZIP_NAME_FLAG, 0, "gzip stored a file name")
        self.assertEqual(header[GZIP_TIME], bytes(4), "gzip stored a time")

    def test_permissions_say_what_runs(self):
        for name, member in zip(RELEASE.names(), RELEASE.members):
            runs = member.isdir() or name in ("install.sh", *RELEASE.plug_in_binaries) or name.startswith("bin/")
            with self.subTest(entry=name):
                self.assertEqual(member.mode, EXECUTABLE_MODE if runs else DATA_MODE)

    def test_programs_and_plug_ins_are_stripped(self):
        for name in [f"bin/{program}" for program in PROGRAMS] + list(RELEASE.plug_in_binaries):
            sections = run(["readelf", "-S", "-W", RELEASE.path(name)])
            with self.subTest(binary=name):
                self.assertEqual(sections.returncode, 0, sections.stderr)
                self.assertNotIn(".symtab", sections.stdout, "not stripped")

    def test_clap_plug_in_is_for_this_processor_and_exports_its_entry(self):
        path = RELEASE.path(CLAP_PLUG_IN)
        with open(path, "rb") as stream:
            header = stream.read(ELF_TYPE_OFFSET + ELF_TYPE_AND_MACHINE.size)
        self.assertEqual(header[:4], b"\x7fELF", "not an ELF file")
        self.assertEqual(ELF_TYPE_AND_MACHINE.unpack_from(header, ELF_TYPE_OFFSET),
                         (ELF_SHARED_OBJECT, RELEASE.target.elf_machine),
                         f"not a shared object for {RELEASE.target.machine}")
        symbols = run(["readelf", "--dyn-syms", "-W", path]).stdout
        self.assertTrue(re.search(rf"(?m)\sGLOBAL\s+DEFAULT\s+\d+\s+{CLAP_ENTRY}$", symbols),
                        f"{CLAP_PLUG_IN} does not export {CLAP_ENTRY}")

    def test_manual_pages_are_for_this_version(self):
        for name in PROGRAMS:
            with open(RELEASE.path(f"share/man/man1/{name}.1.gz"), "rb") as stream:
                packed = stream.read()
            with self.subTest(page=name):
                self.assertEqual(packed[GZIP_FLAGS_OFFSET] & GZIP_NAME_FLAG, 0, "gzip stored a file name")
                page = gzip.decompress(packed).decode()
                title = next(line for line in page.splitlines() if line.startswith(".TH "))
                self.assertIn(name.upper(), title)
                self.assertIn(RELEASE.version, title)
                # The tools' pages are their own --help, which names the plug-in:
                # help2man writes what a program that did not run printed, too.
                description = page.partition(".SH DESCRIPTION")[2].partition(".SH ")[0]
                self.assertIn("Vortelline", description)

    def test_install_text_states_the_floors_the_programs_need(self):
        with open(RELEASE.path("INSTALL"), encoding="utf-8") as stream:
            text = " ".join(stream.read().split())
        elf_files = RELEASE.elf_files()
        self.assertEqual(len(elf_files), len(PROGRAMS) + len(RELEASE.plug_in_binaries),
                         "expected the three programs and the three plug-ins")
        glibc = symbol_version_floor(elf_files, "GLIBC")
        glibcxx = symbol_version_floor(elf_files, "GLIBCXX")
        cxxabi = symbol_version_floor(elf_files, "CXXABI")
        self.assertIsNotNone(glibc)
        self.assertIn(f"glibc {glibc} or later (symbol version GLIBC_{glibc})", text)
        self.assertIn(f"(GLIBCXX_{glibcxx}, CXXABI_{cxxabi})", text)
        self.assertIn(f"its {len(RELEASE.presets())} factory presets", text)
        for command in ("./install.sh --user", "sudo ./install.sh --system", "./install.sh --uninstall --user"):
            self.assertIn(command, text)
        for library in sorted(linked_libraries(elf_files) - RUNTIME_LIBRARIES - {RELEASE.target.loader}):
            self.assertIn(library, text, "a library the programs link to is not named")


class UserInstall(InstallerCase):
    def test_files_go_to_the_documented_places(self):
        before = snapshot(self.home)
        result = self.install("--user")
        after = snapshot(self.home)
        share = os.path.join(self.home, ".local/share")
        installed = {os.path.join(self.home, name) for name in set(after) - set(before) if after[name][0] == "file"}
        manifest = os.path.join(share, MANIFEST)
        self.assertIn(manifest, installed)
        self.assert_installed(user_destinations(self.home), user_plug_ins(self.home),
                              os.path.join(share, "applications", DESKTOP_ENTRY),
                              os.path.join(self.home, ".local/bin", APPLICATION), installed - {manifest}, result.stdout)
        self.assertEqual({name: after[name] for name in before}, before, "the user's own files changed")

    def test_installed_info_tool_reads_the_installed_bundle(self):
        self.install("--user")
        bundle = os.path.join(self.home, ".vst3", VST3_BUNDLE)
        info = subprocess.run(RELEASE.target.command(os.path.join(self.home, ".local/bin/vortelline-info"), bundle),
                              capture_output=True, text=True, env=self.environment(), timeout=INFO_TIMEOUT_SECONDS)
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertIn("Vortelline", info.stdout)
        self.assertIn("Qev", info.stdout)

    def test_lv2_hosts_find_the_installed_plug_in(self):
        self.install("--user")
        info = subprocess.run(["lv2info", LV2_URI], capture_output=True, text=True, timeout=INFO_TIMEOUT_SECONDS,
                              env=self.environment(LV2_PATH=os.path.join(self.home, ".lv2")))
        self.assertEqual(info.returncode, 0, info.stderr)
        self.assertRegex(info.stdout, r"(?m)^\tName:\s+Vortelline$")
        self.assertEqual(lv2info_presets(info.stdout),
                         sorted(os.path.basename(name).removesuffix(".vstpreset") for name in RELEASE.presets()))
        self.assertRegex(info.stdout, r"(?m)^\t\tSymbol:\s+RT$")

    def test_xdg_data_home_moves_the_shared_files_when_absolute(self):
        data = os.path.join(self.scratch, "data")
        for value, share in ((data, data), ("relative/data", os.path.join(self.home, ".local/share"))):
            with self.subTest(XDG_DATA_HOME=value):
                before = snapshot(self.scratch)
                self.install("--user", XDG_DATA_HOME=value)
                for placed in user_destinations(self.home, share).values():
                    self.assertTrue(os.path.isfile(placed), f"{placed} was not installed")
                self.assertTrue(os.path.isfile(os.path.join(share, "applications", DESKTOP_ENTRY)))
                self.assertTrue(os.path.isfile(os.path.join(share, MANIFEST)))
                self.install("--uninstall", "--user", XDG_DATA_HOME=value)
                self.assert_same_tree(before, snapshot(self.scratch), "after the uninstall")

    def test_uninstall_leaves_the_users_preset_and_nothing_else(self):
        before = snapshot(self.home)
        self.install("--user")
        preset_folder = ".vst3/presets/Qev/Vortelline"
        user_preset = os.path.join(preset_folder, USER_PRESET)
        self.write(os.path.join(self.home, user_preset), b"the user's own sound")
        result = self.install("--uninstall", "--user")
        self.assertIn(os.path.join(self.home, ".local/bin", APPLICATION), result.stdout)
        after = snapshot(self.home)
        self.assertEqual(after[user_preset][0], "file")
        self.assertEqual(sorted(set(after) - set(before)), sorted({user_preset, *ancestors(user_preset)}),
                         "the uninstall left more than the user's preset and the folders holding it")
        os.remove(os.path.join(self.home, user_preset))
        for folder in ancestors(user_preset):
            os.rmdir(os.path.join(self.home, folder))
        self.assert_same_tree(before, snapshot(self.home), "after the uninstall and the user's preset")

    def test_second_install_replaces_files_and_keeps_one_list(self):
        before = snapshot(self.home)
        self.install("--user")
        manifest = os.path.join(self.home, ".local/share", MANIFEST)
        with open(manifest, encoding="utf-8") as stream:
            first_list = stream.read()
        placed = user_destinations(self.home)
        damaged = ["bin/vortelline-info", *RELEASE.plug_in_binaries]
        for name in damaged:
            self.write(placed[name], DAMAGED)
        # A file an earlier release had in a bundle and this one has not: a
        # bundle is replaced whole, not merged.
        left_over = [os.path.join(folder, bundle, "left-over.ttl") for bundle, folder in user_plug_ins(self.home).items()
                     if bundle in BUNDLES]
        for path in left_over:
            self.write(path, b"from an earlier release")
        lost_preset = placed[RELEASE.presets()[0]]
        os.remove(lost_preset)
        # A factory preset an earlier release had and this one has not.
        retired_preset = os.path.join(os.path.dirname(lost_preset), "Retired Factory Sound.vstpreset")
        self.write(retired_preset, b"retired")
        with open(manifest, "a", encoding="utf-8") as stream:
            stream.write(f"file {retired_preset}\n")
        # A host that has the CLAP plug-in loaded keeps the file it opened:
        # the new one is put in its place, not written into it.
        loaded = os.open(placed[CLAP_PLUG_IN], os.O_RDONLY)
        try:
            self.install("--user", cwd=self.scratch)
            self.assertEqual(os.pread(loaded, len(DAMAGED) + 1, 0), DAMAGED,
                             "the second install wrote into the CLAP plug-in a host has loaded")
        finally:
            os.close(loaded)
        for name in damaged:
            self.assertEqual(file_digest(placed[name]), file_digest(RELEASE.path(name)), f"{name} was not replaced")
        for path in left_over:
            self.assertFalse(os.path.exists(path), f"the second install kept {path}")
        self.assertTrue(os.path.isfile(lost_preset), "the second install did not bring the preset back")
        self.assertFalse(os.path.exists(retired_preset), "the second install kept a file this release does not have")
        with open(manifest, encoding="utf-8") as stream:
            self.assertEqual(stream.read(), first_list, "the second install wrote another list of files")
        self.assertEqual(os.listdir(os.path.dirname(manifest)), [os.path.basename(manifest)])
        self.install("--uninstall", "--user")
        self.assert_same_tree(before, snapshot(self.home), "after two installs and an uninstall")

    def test_a_list_naming_other_places_is_refused_and_changes_nothing(self):
        self.install("--user")
        manifest = os.path.join(self.home, ".local/share", MANIFEST)
        with open(manifest, encoding="utf-8") as stream:
            listed = stream.read()
        bin_dir = os.path.join(self.home, ".local/bin")
        # The user's own things, outside what the install put in place.
        victim = os.path.join(self.home, "victim.txt")
        self.write(victim, b"the user's")
        empty_folder = os.path.join(self.home, "Empty")
        os.makedirs(empty_folder)
        os.symlink(self.home, os.path.join(bin_dir, "home-link"))
        lines = (
            # (what, the line added)
            ("a file line climbing out with ..", f"file {bin_dir}/../../victim.txt"),
            ("a file line with a . part", f"file {bin_dir}/./../../victim.txt"),
            ("a file line with a doubled slash", f"file {bin_dir}//vortelline"),
            ("a file line through a link out of the folders", f"file {bin_dir}/home-link/victim.txt"),
            ("a file line naming another plug-in in the CLAP folder", f"file {os.path.join(self.home, OTHER_CLAP_PLUG_IN)}"),
            ("a folder line outside the folders", f"folder {empty_folder}"),
            ("a folder line climbing out with ..", f"folder {bin_dir}/../../Empty"),
            ("a relative file line", "file victim.txt"),
        )
        for what, line in lines:
            with self.subTest(what):
                with open(manifest, "w", encoding="utf-8") as stream:
                    stream.write(listed + line + "\n")
                before = snapshot(self.home)
                result = self.install("--uninstall", "--user", expected_code=1)
                self.assertIn("is damaged", result.stderr)
                self.assert_same_tree(before, snapshot(self.home), what)

        with open(manifest, "w", encoding="utf-8") as stream:
            stream.write(listed)
        os.remove(os.path.join(bin_dir, "home-link"))
        self.install("--uninstall", "--user")
        self.assertTrue(os.path.isfile(victim) and os.path.isdir(empty_folder))


class SystemInstall(InstallerCase):
    def test_staged_system_install_and_uninstall(self):
        root = os.path.join(self.scratch, "staged root")
        self.write(os.path.join(root, "usr/local/bin/other-tool"), b"#!/bin/sh\n")
        root_before, home_before = snapshot(root), snapshot(self.home)
        result = self.install("--system", DESTDIR=root)
        root_after = snapshot(root)
        installed = {os.path.join(root, name) for name in set(root_after) - set(root_before) if root_after[name][0] == "file"}
        manifest = os.path.join(root, "usr/local/share", MANIFEST)
        self.assertIn(manifest, installed)
        self.assert_installed(system_destinations(root), system_plug_ins(root),
                              os.path.join(root, "usr/local/share/applications", DESKTOP_ENTRY),
                              "/usr/local/bin/vortelline", installed - {manifest}, result.stdout)
        with open(manifest, encoding="utf-8") as stream:
            listed = [line.split(" ", 1)[1] for line in stream.read().splitlines()]
        self.assertEqual([path for path in listed if not path.startswith("/usr/local/")], [],
                         "the list names staged paths instead of the installed system's")
        self.install("--uninstall", "--system", DESTDIR=root)
        self.assert_same_tree(root_before, snapshot(root), "the staged root after the uninstall")
        self.assert_same_tree(home_before, snapshot(self.home), "HOME after a system install")

    def test_unprivileged_system_install_asks_for_sudo(self):
        command = ["./install.sh", "--system"]
        if os.geteuid() == 0:
            if shutil.which("setpriv") is None:
                self.skipTest("setpriv is missing, so the check cannot run as an unprivileged user")
            command = ["setpriv", f"--reuid={UNPRIVILEGED_ID}", f"--regid={UNPRIVILEGED_ID}", "--clear-groups", "--"] + command
        elif os.access("/usr/local/bin", os.W_OK):
            self.skipTest("this user can write in /usr/local/bin")
        result = run(command, env=self.environment(HOME="/nonexistent"), cwd=RELEASE.folder)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertRegex(result.stderr, r"^install\.sh: cannot write in /usr/local/\S+ \(run it with sudo\)\n$")
        self.assertEqual(result.stdout, "")


class BadRequests(InstallerCase):
    def make_file(self, relative):
        self.write(os.path.join(self.home, relative), b"in the way")

    def make_folder(self, relative):
        os.makedirs(os.path.join(self.home, relative))

    @staticmethod
    def remove(path):
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)

    def test_each_is_refused_and_changes_nothing(self):
        cases = (
            # (what, arguments, environment, what is in the way, exit code, message)
            ("unknown option", ["--user", "--frobnicate"], {}, None, 2, "unknown option '--frobnicate'"),
            ("no scope", [], {}, None, 2, "--user or --system"),
            ("uninstall without a scope", ["--uninstall"], {}, None, 2, "--user or --system"),
            ("both scopes", ["--user", "--system"], {}, None, 2, "not both"),
            ("relative DESTDIR", ["--system"], {"DESTDIR": "staged"}, None, 2, "DESTDIR must be an absolute folder"),
            ("VST3 plug-in folder is a file", ["--user"], {}, (self.make_file, ".vst3"), 1, "is not a folder"),
            ("LV2 plug-in folder is a file", ["--user"], {}, (self.make_file, ".lv2"), 1, "is not a folder"),
            ("manual folder is a file", ["--user"], {}, (self.make_file, ".local/share/man"), 1, "is not a folder"),
            ("application path is a folder", ["--user"], {}, (self.make_folder, ".local/bin/vortelline"), 1, "it is a folder"),
            ("nothing installed to uninstall", ["--uninstall", "--user"], {}, None, 1, "nothing of Vortelline is installed"),
        )
        for what, arguments, environment, obstacle, code, message in cases:
            with self.subTest(what):
                if obstacle is not None:
                    obstacle[0](obstacle[1])
                before = snapshot(self.scratch)
                result = run(["./install.sh"] + arguments, env=self.environment(**environment), cwd=RELEASE.folder)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertTrue(result.stderr.startswith("install.sh: "), result.stderr)
                self.assertIn(message, result.stderr.splitlines()[0])
                self.assertEqual("Usage:" in result.stderr, code == 2, "usage goes with bad usage only")
                self.assertEqual(result.stdout, "")
                self.assert_same_tree(before, snapshot(self.scratch), what)
                if obstacle is not None:
                    self.remove(os.path.join(self.home, obstacle[1]))

    def test_help_shows_usage(self):
        result = run(["./install.sh", "--help"], env=self.environment(), cwd=RELEASE.folder)
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("Usage: ./install.sh --user | --system [--uninstall]"))
        self.assertEqual(result.stderr, "")


def main():
    global RELEASE
    if len(sys.argv) != 2:
        raise SystemExit(__doc__.rsplit("\n\n", 1)[1])
    RELEASE = Release(sys.argv[1])
    try:
        program = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2)
    finally:
        shutil.rmtree(RELEASE.workspace)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
