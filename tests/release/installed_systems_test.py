#!/usr/bin/python3
"""Installs the release on a minimal Debian system of the given release, as a
new user would, and uses what it installed there.

A minimal root (debootstrap's minbase variant, from this machine's own Debian
mirror) gets the Debian package with apt and nothing else by hand, then:
Steinberg's validator (the Linux build's) passes the installed VST3 bundle,
the installed CLAP plug-in is the package's file, lv2info finds the installed
LV2 plug-in, vortelline-render renders the demo, vortelline-info reads the
bundle, and the application shows its window on a virtual screen and quits
on SIGTERM with status 0. apt-get remove then leaves none of the package's
files behind. After that an ordinary user installs the tarball with
install.sh --user, the same checks pass on what it put into the home folder
(the CLAP plug-in the tarball's file), and install.sh --uninstall --user
leaves the home as it was.

The package's name says the architecture of the system to build; for one
that is not this machine's (arm64 on x86-64), debootstrap lays the system
out and finishes it inside under QEMU's user-mode emulator, which the kernel
hands the foreign programs to (binfmt_misc; registered for the run if it is
not already, and taken back afterwards). LINUX_BUILD_DIR is the build of
that architecture, for Steinberg's validator.

It needs root (it mounts, chroots and registers the emulator); run otherwise,
or where the kernel cannot hand programs to the emulator, it says why and
exits with SKIPPED_CODE. VORTELLINE_SKIP_SYSTEM_ROOTS=1 skips it too (the
bare-system check sets it: it is a minimal Debian 12 itself).

Usage: installed_systems_test.py SUITE PACKAGE.deb TARBALL LINUX_BUILD_DIR"""

import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

import targets

CACHE_ROOT = os.environ.get("VORTELLINE_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "vortelline")
MOUNTS = ("proc", "sys", "dev", "dev/pts")
# What a user adds to run the application on a virtual screen and to ask LV2
# hosts' questions; the package brings everything else.
TOOLS_FOR_THE_CHECKS = ("xvfb", "xauth", "x11-utils", "lilv-utils")
USER_NAME = "player"
# What the application keeps of the user's, which an uninstall leaves: its
# settings, and the lock that copies running at once take to save them.
APPLICATION_SETTINGS = {"./.config", "./.config/Vortelline", "./.config/Vortelline/Vortelline.settings",
                        "./.config/Vortelline/Vortelline.settings.lock"}
LV2_URI = "urn:qev:vortelline"
CLAP_PLUG_IN = "Vortelline.clap"
PACKAGED_CLAP_FOLDER = "/usr/lib/clap"
WINDOW_TITLE = "Vortelline"
COMMAND_TIMEOUT_SECONDS = 1800
SKIPPED_CODE = 77
BINFMT_FOLDER = "/proc/sys/fs/binfmt_misc"
# Debian's descriptions of the formats the kernel hands to an emulator, which
# qemu-user-static installs for binfmt-support.
BINFMT_DESCRIPTIONS = "/usr/share/binfmts"
# The application is up when its window is (in two minutes at most, as it
# may start under an emulator); then SIGTERM quits it cleanly.
APPLICATION_SCRIPT = "/tmp/run-application.sh"
APPLICATION_RUN = r"""
vortelline & app=$!
for i in $(seq 1 1200); do
    xwininfo -root -tree | grep -q '"%s"' && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
done
xwininfo -root -tree | grep -q '"%s"' || { echo "no window"; kill -KILL $app; exit 3; }
kill -TERM $app
wait $app
""" % (WINDOW_TITLE, WINDOW_TITLE)


def mirror():
    here = os.path.dirname(os.path.abspath(__file__))
    script = os.path.join(here, "..", "..", "scripts", "lib", "debian-mirror.sh")
    return subprocess.run(["bash", "-c", f'source "{script}" && debian_mirror_uri'],
                          capture_output=True, text=True, check=True).stdout.strip()


class ForeignPrograms:
    """Has the kernel hand a foreign target's programs to QEMU, as Debian's
    binfmt-support does with the description qemu-user-static installs."""

    def __init__(self, target):
        self.name = f"qemu-{target.machine}"
        self.entry = os.path.join(BINFMT_FOLDER, self.name)
        self.registered_here = False

    def description(self):
        with open(os.path.join(BINFMT_DESCRIPTIONS, self.name)) as stream:
            return dict(line.rstrip("\n").split(" ", 1) for line in stream if " " in line)

    def interpreter(self):
        """The emulator the kernel starts, where a system's root has to hold
        it unless the kernel opened it when it was registered."""
        with open(self.entry) as stream:
            return next(line.split(None, 1)[1].strip() for line in stream if line.startswith("interpreter "))

    def enable(self):
        """Registers the format unless it is; returns why it cannot be, or None."""
        if os.path.exists(self.entry):
            return None
        if not os.path.exists(os.path.join(BINFMT_FOLDER, "register")):
            mounted = subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT_FOLDER],
                                     capture_output=True, text=True)
            if mounted.returncode != 0:
                return f"the kernel's binfmt_misc cannot be mounted here: {mounted.stderr.strip()}"
        try:
            described = self.description()
            flags = "".join(flag for key, flag in (("fix_binary", "F"), ("preserve", "P"))
                            if described.get(key) == "yes")
            with open(os.path.join(BINFMT_FOLDER, "register"), "w") as register:
                register.write(f":{self.name}:M:{described.get('offset', '0')}:{described['magic']}:"
                               f"{described['mask']}:{described['interpreter']}:{flags}")
        except (OSError, KeyError) as error:
            return f"{self.name} could not be registered with binfmt_misc: {error}"
        self.registered_here = True
        return None

    def disable(self):
        if self.registered_here:
            with open(self.entry, "w") as entry:
                entry.write("-1")


class MinimalSystem:
    """A minimal Debian root with the virtual file systems mounted."""

    def __init__(self, suite, target, folder):
        self.suite = suite
        self.target = target
        self.root = folder
        self.mounted = []

    def foreign(self):
        return self.target.command("true")[0] != "true"

    def create(self, interpreter=None):
        """Builds the system; interpreter is where the kernel looks for the
        emulator when the target is foreign."""
        cache = os.path.join(CACHE_ROOT, "debootstrap", f"{self.suite}-{self.target.debian_architecture}")
        os.makedirs(cache, exist_ok=True)
        stages = [["debootstrap", "--variant=minbase", f"--arch={self.target.debian_architecture}",
                   f"--cache-dir={cache}", *(["--foreign"] if self.foreign() else []), self.suite, self.root, mirror()]]
        if self.foreign():
            stages.append(["chroot", self.root, "/debootstrap/debootstrap", "--second-stage"])
        for stage in stages:
            if stage[0] == "chroot":
                copy = self.path(interpreter)
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copy(shutil.which(self.target.emulator), copy)
            result = subprocess.run(stage, capture_output=True, text=True, timeout=COMMAND_TIMEOUT_SECONDS)
            if result.returncode != 0:
                raise RuntimeError(f"{' '.join(stage[:3])} {self.suite} failed:\n"
                                   f"{result.stdout[-3000:]}{result.stderr[-3000:]}")
        for name, kind in zip(MOUNTS, ("proc", "sysfs", "bind", "bind")):
            target = os.path.join(self.root, name)
            source = "/" + name
            options = ["--bind", source, target] if kind == "bind" else ["-t", kind, name, target]
            subprocess.run(["mount", *options], check=True)
            self.mounted.append(target)
        shutil.copy("/etc/resolv.conf", os.path.join(self.root, "etc/resolv.conf"))

    def remove(self):
        for target in reversed(self.mounted):
            subprocess.run(["umount", "-l", target])
        shutil.rmtree(self.root, ignore_errors=True)

    def run(self, script, user=None):
        """Runs a shell script inside, as root or as the user, with a clean environment."""
        home = f"/home/{user}" if user else "/root"
        # A user's own ~/.local/bin comes first, as desktop sessions put it.
        user_programs = f"{home}/.local/bin:" if user else ""
        command = ["chroot", self.root, "/usr/bin/env", "-i", f"HOME={home}", f"USER={user or 'root'}", "LANG=C.UTF-8",
                   f"PATH={user_programs}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"]
        if user:
            command += ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups"]
        command += ["bash", "-c", f"cd {home} && {script}"]
        return subprocess.run(command, capture_output=True, text=True, timeout=COMMAND_TIMEOUT_SECONDS)

    def path(self, inside):
        return os.path.join(self.root, inside.lstrip("/"))


def packaged_file(package, path):
    """The bytes of the file at the absolute path as the Debian package holds it."""
    tree = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tree)) as archive:
        return archive.extractfile(f".{path}").read()


def home_snapshot(system, user):
    listing = system.run("find . -mindepth 1 | sort", user=user)
    return listing.stdout.splitlines()


class InstalledSystemTest(unittest.TestCase):
    suite = None
    package = None
    tarball = None
    validator = None

    @classmethod
    def setUpClass(cls):
        if os.environ.get("VORTELLINE_SKIP_SYSTEM_ROOTS") == "1":
            raise unittest.SkipTest("VORTELLINE_SKIP_SYSTEM_ROOTS=1")
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to build and enter a minimal system")
        target = targets.of_package(cls.package)
        cls.programs = ForeignPrograms(target)
        cls.scratch = tempfile.mkdtemp(prefix=f"vortelline-{cls.suite}-{target.debian_architecture}-")
        cls.system = MinimalSystem(cls.suite, target, os.path.join(cls.scratch, "root"))
        interpreter = None
        if cls.system.foreign():
            why_not = cls.programs.enable()
            if why_not is not None:
                shutil.rmtree(cls.scratch, ignore_errors=True)
                raise unittest.SkipTest(why_not)
            interpreter = cls.programs.interpreter()
        try:
            cls.system.create(interpreter)
        except BaseException:
            cls.tearDownClass()
            raise
        for source in (cls.package, cls.tarball, cls.validator):
            shutil.copy(source, cls.system.path("/tmp"))
        with open(cls.system.path(APPLICATION_SCRIPT), "w") as script:
            script.write(APPLICATION_RUN)

    @classmethod
    def tearDownClass(cls):
        cls.system.remove()
        cls.programs.disable()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def run_inside(self, script, user=None):
        result = self.system.run(script, user=user)
        self.assertEqual(result.returncode, 0, f"{script}\n{result.stdout[-3000:]}\n{result.stderr[-3000:]}")
        return result.stdout

    def check_what_was_installed(self, bundle, user=None):
        validator = self.run_inside(f"/tmp/validator -e {bundle}", user=user)
        print(f"{self.suite}: validator:", " ".join(line for line in validator.splitlines() if line.startswith("Result:")))
        lv2 = self.run_inside(f"lv2info {LV2_URI}", user=user)
        self.assertIn("Name:              Vortelline", lv2)
        rendered = self.run_inside("vortelline-render --demo demo.wav && test -s demo.wav && vortelline-info", user=user)
        self.assertIn("Qev", rendered)
        self.run_inside(f"xvfb-run -a bash {APPLICATION_SCRIPT}", user=user)
        return lv2

    def assert_installed_as_packed(self, path, packed):
        with open(self.system.path(path), "rb") as stream:
            self.assertTrue(stream.read() == packed, f"{path} is not the file the release carries")

    def test_1_package_installs_works_and_goes_cleanly(self):
        name = os.path.basename(self.package)
        self.run_inside("apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "
                        f"/tmp/{name} {' '.join(TOOLS_FOR_THE_CHECKS)}")
        files = self.run_inside("dpkg -L vortelline").splitlines()
        lv2 = self.check_what_was_installed("/usr/lib/vst3/Vortelline.vst3")
        self.assertIn("/usr/lib/lv2/Vortelline.lv2/", lv2)
        clap = f"{PACKAGED_CLAP_FOLDER}/{CLAP_PLUG_IN}"
        self.assertIn(clap, files)
        self.assert_installed_as_packed(clap, packaged_file(self.package, clap))

        self.run_inside("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q vortelline")
        left = [path for path in files if os.path.isfile(self.system.path(path))]
        self.assertEqual(left, [])
        self.assertNotIn("ok installed", self.system.run("dpkg-query -W -f='${Status}' vortelline").stdout)

    def test_2_tarball_installs_for_a_user_works_and_goes_cleanly(self):
        self.run_inside(f"useradd --create-home --shell /bin/bash {USER_NAME}")
        with tarfile.open(self.tarball) as archive:
            top = archive.getnames()[0].split("/")[0]
            packed_clap = archive.extractfile(f"{top}/{CLAP_PLUG_IN}").read()
        self.run_inside(f"tar -xzf /tmp/{os.path.basename(self.tarball)} -C /tmp && chmod -R a+rX /tmp/{top}")
        before = home_snapshot(self.system, USER_NAME)

        self.run_inside(f"/tmp/{top}/install.sh --user", user=USER_NAME)
        lv2 = self.check_what_was_installed(f"/home/{USER_NAME}/.vst3/Vortelline.vst3", user=USER_NAME)
        self.assertIn(f"/home/{USER_NAME}/.lv2/Vortelline.lv2/", lv2)
        self.assert_installed_as_packed(f"/home/{USER_NAME}/.clap/{CLAP_PLUG_IN}", packed_clap)

        self.run_inside(f"rm demo.wav && /tmp/{top}/install.sh --uninstall --user", user=USER_NAME)
        after = home_snapshot(self.system, USER_NAME)
        self.assertEqual(set(before) - set(after), set())
        self.assertLessEqual(set(after) - set(before), APPLICATION_SETTINGS)


def main():
    InstalledSystemTest.suite, InstalledSystemTest.package, InstalledSystemTest.tarball, build_dir = sys.argv[1:5]
    InstalledSystemTest.validator = os.path.join(build_dir, "bin", "validator")
    del sys.argv[1:5]
    program = unittest.main(verbosity=2, exit=False)
    if not program.result.wasSuccessful():
        sys.exit(1)
    # The whole class is skipped or nothing is.
    sys.exit(SKIPPED_CODE if program.result.skipped else 0)


if __name__ == "__main__":
    main()
