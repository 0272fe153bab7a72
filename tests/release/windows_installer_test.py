#!/usr/bin/python3
"""Runs the Windows installer and its uninstaller under Wine, in a fresh
prefix of the test's own, the way a user and a deployment tool would, and
checks what they leave on the disk and in the registry:

- the setup program's version resource and icon;
- a silent installation: the bundle, the CLAP plug-in and the factory
  presets byte for byte as built, the uninstaller and its icon, the entry in
  installed programs;
- that the installed bundle loads (Steinberg's validator and the host-level
  tests, built for Windows, run against it);
- that with the VST3 or the CLAP plug-in loaded by a running program,
  neither the installer nor the uninstaller changes anything, and both say
  so in their exit code;
- a second installation over the first;
- the silent uninstallation that installed programs starts: it keeps a
  user's own preset and removes everything else the installer made, but not
  the shared folders it found;
- the welcome page, started as a user starts the installer, on a virtual
  screen of its own: it shows the pedal beside its text (a screenshot is
  saved to SCREENSHOT_PNG).

Usage: windows_installer_test.py SETUP_EXE WINDOWS_BUILD_DIR SCREENSHOT_PNG"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

import pefile
from PIL import Image

REPOSITORY = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
sys.path.insert(0, os.path.join(REPOSITORY, "tests", "support"))
from virtual_screen import mean_difference, start_virtual_screen, take_screenshot  # noqa: E402

INSTALLER_INPUTS = os.path.join(REPOSITORY, "packaging", "windows", "installer_inputs.py")
PANEL_PICTURE = os.path.join(REPOSITORY, "resources", "VortellineGUI.png")
WELCOME_SCREEN = "800x600x24"
WELCOME_TIMEOUT_SECONDS = 180
# The page's own background, where the picture beside it ends, looked for
# along a row near the picture's top, where the panel's edge colour fills it.
PAGE_WHITE_FROM = 235
PICTURE_EDGE_ROW = 10
# Mean difference per colour channel (0..255) from the picture that the
# pedal shown on the page stays under: the page scales it to the place it
# has, a page without it is far above.
LARGEST_PICTURE_DIFFERENCE = 12.0

BUILT_BUNDLE = "processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
BUILT_CLAP_MODULE = "processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap"
BUILT_PRESETS = "presets/Qev/Vortelline"
VALIDATOR = "bin/validator.exe"
HOST_TESTS = "tests/vortelline_host_tests.exe"

PLUGIN_FOLDER = r"C:\Program Files\Common Files\VST3"
BUNDLE = PLUGIN_FOLDER + r"\Vortelline.vst3"
MODULE = BUNDLE + r"\Contents\x86_64-win\Vortelline.vst3"
CLAP_FOLDER = r"C:\Program Files\Common Files\CLAP"
CLAP_MODULE = CLAP_FOLDER + r"\Vortelline.clap"
PRESET_ROOT = r"C:\ProgramData\VST3 Presets"
PRESET_DIR = PRESET_ROOT + r"\Qev\Vortelline"
INSTALL_DIR = r"C:\Program Files\Qev\Vortelline"
UNINSTALLER = INSTALL_DIR + r"\uninstall.exe"
INSTALLED_ICON = INSTALL_DIR + r"\Vortelline.ico"
# Beside the uninstaller and its icon: the record of the shared folders the
# installer made.
INSTALL_DIR_FILES = {"uninstall.exe", "Vortelline.ico", "created-folders.ini", "LICENSE.txt", "LICENSE-DejaVu-Sans.txt"}
USER_PRESET = "My Sound.vstpreset"
USER_PRESET_CONTENT = b"a preset the user saved"

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vortelline"
REGISTRY_VIEW_64 = "/reg:64"
REGISTRY_VIEW_32 = "/reg:32"
EXPECTED_ICON_SIZES = {(16, 16), (32, 32), (48, 48), (256, 256)}
ICON_DIRECTORY = struct.Struct("<HHH")
ICON_ENTRY = struct.Struct("<BBBBHHII")
# EstimatedSize is whole kilobytes of what was installed; the record of the
# created folders, a few bytes, may be left out of it.
ESTIMATED_SIZE_TOLERANCE_KB = 2
BYTES_PER_KB = 1024

# ERROR_SHARING_VIOLATION, which the installer and uninstaller end with when
# the plug-in is in use.
EXIT_MODULE_IN_USE = 32

WINE_STEP_TIMEOUT_SECONDS = 300
LONG_RUN_TIMEOUT_SECONDS = 1200
HOLDER_START_TIMEOUT_SECONDS = 60
POLL_SECONDS = 0.25

VALIDATOR_SUMMARY = re.compile(r"Result: (\d+) tests passed, (\d+) tests failed")

# A stand-in for a host: loads the installed module as a host does and keeps
# it loaded until the release file appears (or a minute has passed, so that
# a failed test leaves nothing running).
HOLDER_SCRIPT = r"""
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUT_FILE}"
!define POLL_MS 200
!define MAX_POLLS 300
Section
    System::Call 'kernel32::LoadLibraryW(w "${MODULE}") p.r0'
    FileOpen $1 "${LOADED_FILE}.part" w
    FileWrite $1 "$0"
    FileClose $1
    Rename "${LOADED_FILE}.part" "${LOADED_FILE}"
    StrCpy $2 0
    wait:
        IfFileExists "${RELEASE_FILE}" done
        Sleep ${POLL_MS}
        IntOp $2 $2 + 1
        IntCmp $2 ${MAX_POLLS} done wait done
    done:
SectionEnd
"""


class Failures:
    def __init__(self):
        self.messages = []

    def run(self, description, check, *arguments):
        """Runs a group of checks and says whether all of them passed."""
        count = len(self.messages)
        check(self, *arguments)
        print(f"{'ok' if len(self.messages) == count else 'FAILED'}: {description}", flush=True)

    def check(self, condition, message):
        if not condition:
            self.messages.append(message)
            print(f"FAILED: {message}", flush=True)
        return condition


class Abandon(Exception):
    """A failure after which the remaining steps would only fail with it."""


def windows_path_of(host_path):
    return "Z:" + os.path.abspath(host_path).replace("/", "\\")


def read_version():
    with open(os.path.join(REPOSITORY, "VERSION")) as file:
        return file.readline().strip()


def read_copyright():
    with open(os.path.join(REPOSITORY, "LICENSE")) as file:
        return next(line.strip() for line in file if line.startswith("Copyright"))


class Wine:
    """A Wine prefix of its own and the programs run in it."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def host_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        return os.path.join(self.prefix, f"drive_{drive.lower()}", *rest.strip("\\").split("\\"))

    def run(self, program, *arguments, extra_environment=None, timeout=WINE_STEP_TIMEOUT_SECONDS):
        environment = dict(self.environment, **(extra_environment or {}))
        result = subprocess.run(["wine", program, *arguments], env=environment, capture_output=True,
                                text=True, errors="replace", timeout=timeout)
        self.wait_until_idle()
        return result

    def start(self, program, *arguments):
        return subprocess.Popen(["wine", program, *arguments], env=self.environment, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

    def wait_until_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.environment, check=True, timeout=WINE_STEP_TIMEOUT_SECONDS)

    def boot(self):
        subprocess.run(["wineboot", "-i"], env=self.environment, capture_output=True, check=True,
                       timeout=WINE_STEP_TIMEOUT_SECONDS)
        self.wait_until_idle()

    def shut_down(self):
        subprocess.run(["wineserver", "-k"], env=self.environment, capture_output=True)
        subprocess.run(["wineserver", "-w"], env=self.environment, capture_output=True)

    def snapshot(self):
        """Every file and folder of drive C, but the users' temporary folders,
        where the uninstaller runs from a copy of itself that Windows removes
        at the next start."""
        drive = self.host_path("C:\\")
        paths = set()
        for folder, subfolders, files in os.walk(drive):
            relative = os.path.relpath(folder, drive)
            subfolders[:] = [name for name in subfolders if not is_temporary_folder(os.path.join(relative, name))]
            paths.update(os.path.normpath(os.path.join(relative, name)) for name in subfolders + files)
        return paths

    def query_key(self, key, view):
        """The values of a registry key as {name: (type, data)}, or None when
        the key is not there."""
        result = self.run("reg", "query", key, view)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            match = re.match(r"^\s+(\S+)\s{4}(REG_\w+)\s{4}(.*)$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values


def is_temporary_folder(relative):
    parts = relative.split(os.sep)
    return len(parts) == 3 and parts[0] == "users" and parts[2] == "Temp"


def files_under(root):
    """Every file under root, as paths relative to it."""
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, _, files in os.walk(root) for name in files}


def folders_under(root):
    return {os.path.relpath(os.path.join(folder, name), root)
            for folder, subfolders, _ in os.walk(root) for name in subfolders}


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def compare_trees(failures, built, installed, what):
    """The installed folder holds exactly the built files, byte for byte."""
    if not failures.check(os.path.isdir(installed), f"{what}: {installed} is missing"):
        return
    built_files, installed_files = files_under(built), files_under(installed)
    failures.check(built_files == installed_files,
                   f"{what}: missing {sorted(built_files - installed_files)}, "
                   f"not from the build {sorted(installed_files - built_files)}")
    failures.check(folders_under(built) == folders_under(installed), f"{what}: the folders differ from the build's")
    differing = sorted(name for name in built_files & installed_files
                       if read_bytes(os.path.join(built, name)) != read_bytes(os.path.join(installed, name)))
    failures.check(not differing, f"{what}: differ from the build: {differing}")


def check_installed_files(failures, wine, build_dir):
    compare_trees(failures, os.path.join(build_dir, BUILT_BUNDLE), wine.host_path(BUNDLE), "the bundle")
    clap = wine.host_path(CLAP_MODULE)
    failures.check(os.path.isfile(clap) and read_bytes(clap) == read_bytes(os.path.join(build_dir, BUILT_CLAP_MODULE)),
                   f"{CLAP_MODULE} is not the build's CLAP plug-in")
    compare_trees(failures, os.path.join(build_dir, BUILT_PRESETS), wine.host_path(PRESET_DIR),
                  "the factory presets")
    install_dir = wine.host_path(INSTALL_DIR)
    present = set(os.listdir(install_dir)) if os.path.isdir(install_dir) else set()
    failures.check(present == INSTALL_DIR_FILES,
                   f"{INSTALL_DIR} holds {sorted(present)}, not {sorted(INSTALL_DIR_FILES)}")


def installed_files(wine):
    """Each file the installation put in place, by its Windows path."""
    files = {CLAP_MODULE} if os.path.isfile(wine.host_path(CLAP_MODULE)) else set()
    for root in (BUNDLE, PRESET_DIR, INSTALL_DIR):
        files |= {root + "\\" + name.replace(os.sep, "\\") for name in files_under(wine.host_path(root))}
    return files


def installed_bytes(wine):
    return sum(os.path.getsize(wine.host_path(path)) for path in installed_files(wine))


def check_uninstall_key(failures, wine, version):
    values = wine.query_key(UNINSTALL_KEY, REGISTRY_VIEW_64)
    if not failures.check(values is not None, f"{UNINSTALL_KEY} is not in the 64-bit registry"):
        return
    expected = {
        "DisplayName": ("REG_SZ", "Vortelline"),
        "Publisher": ("REG_SZ", "Qev"),
        "DisplayVersion": ("REG_SZ", version),
        "DisplayIcon": ("REG_SZ", INSTALLED_ICON),
        "UninstallString": ("REG_SZ", f'"{UNINSTALLER}"'),
        "QuietUninstallString": ("REG_SZ", f'"{UNINSTALLER}" /S'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    estimated = values.pop("EstimatedSize", ("missing", ""))
    failures.check(values == expected, f"{UNINSTALL_KEY}: {values}, expected {expected} and EstimatedSize")
    expected_kb = installed_bytes(wine) / BYTES_PER_KB
    estimated_kb = int(estimated[1], 16) if estimated[0] == "REG_DWORD" else None
    failures.check(estimated_kb is not None and abs(estimated_kb - expected_kb) <= ESTIMATED_SIZE_TOLERANCE_KB,
                   f"EstimatedSize is {estimated}, for {expected_kb:.1f} KB installed")
    failures.check(wine.query_key(UNINSTALL_KEY, REGISTRY_VIEW_32) is None,
                   f"{UNINSTALL_KEY} is in the 32-bit view of the registry too")


def icon_images(program):
    """The images of a program's icon resources."""
    pe = pefile.PE(program)
    icon_type = pefile.RESOURCE_TYPE["RT_ICON"]
    return {pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries if entry.id == icon_type
            for icon in entry.directory.entries for language in icon.directory.entries}


def ico_images(path):
    """The images of an icon file."""
    data = read_bytes(path)
    _, _, count = ICON_DIRECTORY.unpack_from(data)
    entries = (ICON_ENTRY.unpack_from(data, ICON_DIRECTORY.size + ICON_ENTRY.size * index) for index in range(count))
    return {data[offset:offset + size] for *_, size, offset in entries}


def check_icons(failures, wine, setup_exe):
    """The installer and the uninstaller show the icon that is installed for
    installed programs, and that has the sizes Windows asks for."""
    icon = wine.host_path(INSTALLED_ICON)
    if not failures.check(os.path.isfile(icon), f"{INSTALLED_ICON} is missing"):
        return
    failures.check(Image.open(icon).info.get("sizes") == EXPECTED_ICON_SIZES,
                   f"{INSTALLED_ICON} has the sizes {Image.open(icon).info.get('sizes')}, not {EXPECTED_ICON_SIZES}")
    for program in (setup_exe, wine.host_path(UNINSTALLER)):
        failures.check(icon_images(program) == ico_images(icon), f"{program} does not carry the Vortelline icon")


def check_version_resource(failures, setup_exe, version):
    pe = pefile.PE(setup_exe)
    strings = {key.decode(): value.decode() for info in pe.FileInfo[0] if info.Key == b"StringFileInfo"
               for table in info.StringTable for key, value in table.entries.items()}
    expected = {"CompanyName": "Qev", "ProductName": "Vortelline", "FileDescription": "Vortelline installer",
                "FileVersion": version, "ProductVersion": version, "LegalCopyright": read_copyright()}
    found = {key: strings.get(key) for key in expected}
    failures.check(found == expected, f"{setup_exe}: version strings {found}, expected {expected}")


def install(failures, wine, setup_exe, what):
    result = wine.run(setup_exe, "/S")
    if not failures.check(result.returncode == 0, f"{what}: the installer exited with {result.returncode}"):
        raise Abandon(what)
    print(f"ok: {what}", flush=True)


def run_quiet_uninstall_string(failures, wine, values_before):
    """Runs the uninstaller as installed programs does for a silent removal:
    it returns at once, having started a copy of itself that does the work."""
    command = values_before["QuietUninstallString"][1]
    match = re.fullmatch(r'"([^"]+)" (.*)', command)
    if not failures.check(match is not None, f"QuietUninstallString {command!r} is not a quoted program and arguments"):
        raise Abandon("uninstall")
    result = wine.run(match.group(1), *match.group(2).split())
    failures.check(result.returncode == 0, f"{command} exited with {result.returncode}")


def check_bundle_loads(failures, wine, build_dir):
    """Steinberg's validator and the host-level tests against the installed
    bundle, as a host finds it."""
    validator = os.path.join(build_dir, VALIDATOR)
    if failures.check(os.path.isfile(validator), f"{validator} is missing: the installed bundle was not validated"):
        result = wine.run(validator, "-e", BUNDLE, timeout=LONG_RUN_TIMEOUT_SECONDS)
        summaries = VALIDATOR_SUMMARY.findall(result.stdout + result.stderr)
        passed = result.returncode == 0 and summaries and all(int(failed) == 0 for _, failed in summaries)
        if failures.check(passed, f"the validator exited with {result.returncode}, summaries {summaries}"):
            print(f"ok: the validator passes the installed bundle: {summaries}", flush=True)
        else:
            print(result.stdout[-4000:], result.stderr[-4000:])

    host_tests = os.path.join(build_dir, HOST_TESTS)
    if failures.check(os.path.isfile(host_tests), f"{host_tests} is missing: the installed bundle was not loaded"):
        installed = {"VORTELLINE_TEST_BUNDLE": BUNDLE, "VORTELLINE_TEST_PRESET_DIR": PRESET_DIR}
        result = wine.run(host_tests, timeout=LONG_RUN_TIMEOUT_SECONDS, extra_environment=installed)
        if failures.check(result.returncode == 0, f"the host-level tests exited with {result.returncode}"):
            print("ok: the host-level tests pass against the installed bundle", flush=True)
        else:
            print(result.stdout[-4000:], result.stderr[-4000:])


def installation_state(wine):
    """Each installed file's identity, size and change time: any write,
    replacement or removal changes it."""
    state = {}
    for path in installed_files(wine):
        status = os.stat(wine.host_path(path))
        state[path] = (status.st_ino, status.st_size, status.st_ctime_ns)
    return state


class HolderError(Exception):
    pass


class ModuleHolder:
    """A running program that has an installed module loaded."""

    def __init__(self, wine, scratch, module):
        self.wine = wine
        self.module = module
        # Each module's holder signals through files of its own.
        name = module.rsplit("\\", 1)[1]
        self.loaded_file = os.path.join(scratch, f"holder-loaded-{name}")
        self.release_file = os.path.join(scratch, f"holder-release-{name}")
        self.program = os.path.join(scratch, "holder.exe")
        self.process = None
        script = os.path.join(scratch, "holder.nsi")
        with open(script, "w") as file:
            file.write(HOLDER_SCRIPT)
        try:
            subprocess.run(["makensis", "-V2", f"-DOUT_FILE={self.program}", f"-DMODULE={module}",
                            f"-DLOADED_FILE={windows_path_of(self.loaded_file)}",
                            f"-DRELEASE_FILE={windows_path_of(self.release_file)}", script], check=True)
        except (OSError, subprocess.CalledProcessError) as error:
            raise HolderError(f"makensis could not build the program that loads the module: {error}") from error

    def __enter__(self):
        self.process = self.wine.start(self.program)
        try:
            self.wait_until_loaded()
        except HolderError:
            self.__exit__()
            raise
        return self

    def wait_until_loaded(self):
        deadline = time.monotonic() + HOLDER_START_TIMEOUT_SECONDS
        while not os.path.exists(self.loaded_file) and time.monotonic() < deadline:
            time.sleep(POLL_SECONDS)
        if not os.path.exists(self.loaded_file):
            raise HolderError("the program that loads the module did not start")
        if read_bytes(self.loaded_file).strip() in (b"", b"0"):
            raise HolderError(f"the program that loads the module could not load {self.module}")

    def __exit__(self, *_):
        open(self.release_file, "w").close()
        try:
            self.process.wait(timeout=WINE_STEP_TIMEOUT_SECONDS)
        finally:
            if self.process.poll() is None:
                self.process.kill()
        self.wine.wait_until_idle()


def install_without_waiting_for_others(wine, setup_exe):
    """Runs the installer and waits for it alone, not for the other programs
    in the prefix as Wine.run does."""
    return subprocess.run(["wine", setup_exe, "/S"], env=wine.environment, capture_output=True,
                          timeout=WINE_STEP_TIMEOUT_SECONDS)


def uninstall_in_place(wine, scratch):
    """Runs the uninstaller without its temporary copy, so that its exit code
    is its own. `_?=` takes the rest of the command line unquoted, which only
    a command script can give it."""
    script = os.path.join(scratch, "uninstall-in-place.cmd")
    with open(script, "w", newline="\r\n") as file:
        file.write(f'@"{UNINSTALLER}" /S _?={INSTALL_DIR}\n@exit /b %ERRORLEVEL%\n')
    return subprocess.run(["wine", "cmd", "/c", windows_path_of(script)], env=wine.environment,
                          capture_output=True, timeout=WINE_STEP_TIMEOUT_SECONDS)


# Each module a host may have loaded: either keeps both programs from
# changing anything.
MODULES_IN_USE = [("the VST3 module", MODULE), ("the CLAP module", CLAP_MODULE)]


def check_module_in_use(failures, wine, setup_exe, scratch):
    """With the plug-in loaded, the installer and the uninstaller stop with
    their code before changing anything (silent mode answers Cancel)."""
    runs = [("the installer", lambda: install_without_waiting_for_others(wine, setup_exe)),
            ("the uninstaller", lambda: uninstall_in_place(wine, scratch))]
    results = []
    for module_name, module in MODULES_IN_USE:
        try:
            with ModuleHolder(wine, scratch, module):
                for program, run in runs:
                    before = installation_state(wine)
                    exit_code = run().returncode
                    results.append((module_name, program, exit_code, before, installation_state(wine)))
        except HolderError as error:
            failures.check(False, str(error))
    for module_name, program, exit_code, before, after in results:
        failures.check(exit_code == EXIT_MODULE_IN_USE,
                       f"with {module_name} in use, {program} exited with {exit_code}, not {EXIT_MODULE_IN_USE}")
        changed = sorted(path for path in before.keys() | after.keys() if before.get(path) != after.get(path))
        if failures.check(not changed, f"with {module_name} in use, {program} changed {changed}"):
            print(f"ok: with {module_name} in use, {program} changes nothing", flush=True)


def check_uninstall(failures, wine, snapshot_before, kept=frozenset()):
    """The uninstaller that installed programs starts leaves the drive as it
    was before the installation, but for the paths in kept, and removes its
    registry entry."""
    values = wine.query_key(UNINSTALL_KEY, REGISTRY_VIEW_64)
    if not failures.check(values is not None, "no entry in installed programs to uninstall with"):
        raise Abandon("uninstall")
    run_quiet_uninstall_string(failures, wine, values)
    after = wine.snapshot()
    expected = snapshot_before | kept
    failures.check(after == expected, f"the uninstallation left behind {sorted(after - expected)}, "
                                      f"removed {sorted(expected - after)}")
    failures.check(wine.query_key(UNINSTALL_KEY, REGISTRY_VIEW_64) is None, f"{UNINSTALL_KEY} is still there")


def check_uninstall_keeps_user_preset(failures, wine, snapshot_before):
    user_preset = PRESET_DIR + "\\" + USER_PRESET
    with open(wine.host_path(user_preset), "wb") as file:
        file.write(USER_PRESET_CONTENT)
    check_uninstall(failures, wine, snapshot_before, ancestors_and_self(user_preset, r"C:\ProgramData"))
    failures.check(os.path.isfile(wine.host_path(user_preset))
                   and read_bytes(wine.host_path(user_preset)) == USER_PRESET_CONTENT,
                   f"the user's preset {user_preset} did not survive unchanged")


def drive_relative(windows_path):
    return os.path.normpath(windows_path.split(":", 1)[1].strip("\\").replace("\\", os.sep))


def ancestors_and_self(windows_path, stop_at):
    """The path and its parents up to, not including, stop_at, relative to the drive."""
    paths, path = set(), windows_path
    while path.lower() != stop_at.lower():
        paths.add(drive_relative(path))
        path = path.rsplit("\\", 1)[0]
    return paths


def install_over_and_uninstall(failures, wine, setup_exe, build_dir, version, scratch):
    snapshot_before = wine.snapshot()
    install(failures, wine, setup_exe, "a silent installation in a fresh prefix")
    failures.run("the installed files are the build's", check_installed_files, wine, build_dir)
    failures.run("the entry in installed programs", check_uninstall_key, wine, version)
    failures.run("the icons of the installer, the uninstaller and the entry", check_icons, wine, setup_exe)
    check_bundle_loads(failures, wine, build_dir)
    check_module_in_use(failures, wine, setup_exe, scratch)

    install(failures, wine, setup_exe, "a silent installation over the first")
    failures.run("the files installed over the first are the build's", check_installed_files, wine, build_dir)
    failures.run("the entry in installed programs after the second installation", check_uninstall_key, wine, version)

    failures.run("the silent uninstallation removes all but the user's preset beside the factory ones",
                 check_uninstall_keeps_user_preset, wine, snapshot_before)


# Whether the folders other plug-ins share are there, empty, before the
# installation; either way, the uninstallation leaves them as it found them.
SHARED_FOLDER_CASES = [
    ("beside empty shared folders, which the uninstallation keeps", True),
    ("that makes the shared folders, which the uninstallation removes", False),
]


def check_shared_folders_left_as_found(failures, wine, setup_exe):
    for description, present_before in SHARED_FOLDER_CASES:
        for folder in (PLUGIN_FOLDER, CLAP_FOLDER, PRESET_ROOT):
            shutil.rmtree(wine.host_path(folder), ignore_errors=True)
            if present_before:
                os.makedirs(wine.host_path(folder))
        snapshot_before = wine.snapshot()
        install(failures, wine, setup_exe, f"a silent installation {description}")
        failures.run(f"the silent uninstallation after one {description}", check_uninstall, wine, snapshot_before)


def window_origin(display, title):
    """The screen position of the top-level window with the title, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True).stdout
    match = re.search(r'"' + re.escape(title) + r'":.*\s\d+x\d+\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', tree)
    return (int(match.group(1)), int(match.group(2))) if match else None


def picture_beside_the_page(screen, origin, height):
    """What the page shows left of its text, from the window's left edge to
    where the page's white begins, across the picture's height; None while
    the page is not drawn."""
    left, top = origin
    row = top + PICTURE_EDGE_ROW
    right = left
    while right < screen.width and min(screen.getpixel((right, row))) < PAGE_WHITE_FROM:
        right += 1
    return screen.crop((left, top, right, top + height)) if left < right < screen.width else None


def check_welcome_page_shows_the_pedal(failures, wine, setup_exe, version, screenshot_png, scratch):
    expected_picture = os.path.join(scratch, "wizard.bmp")
    subprocess.run([sys.executable, INSTALLER_INPUTS, "wizard-picture", PANEL_PICTURE, expected_picture], check=True)
    expected = Image.open(expected_picture).convert("RGB")

    server, display = start_virtual_screen(WELCOME_SCREEN)
    installer = subprocess.Popen(["wine", setup_exe], env=dict(wine.environment, DISPLAY=display),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        origin = None
        deadline = time.monotonic() + WELCOME_TIMEOUT_SECONDS
        while origin is None and time.monotonic() < deadline and installer.poll() is None:
            time.sleep(1)
            origin = window_origin(display, f"Vortelline {version} Setup")
        if not failures.check(origin is not None, "the installer's window did not come up"):
            return
        screen = take_screenshot(display)
        while picture_beside_the_page(screen, origin, expected.height) is None and time.monotonic() < deadline:
            time.sleep(1)
            screen = take_screenshot(display)
    finally:
        os.killpg(installer.pid, signal.SIGKILL)
        installer.wait()
        wine.shut_down()
        server.terminate()
        server.wait()

    os.makedirs(os.path.dirname(screenshot_png), exist_ok=True)
    screen.save(screenshot_png)
    print(f"screenshot of the welcome page: {screenshot_png}", flush=True)
    shown = picture_beside_the_page(screen, origin, expected.height)
    if not failures.check(shown is not None, "the welcome page was not drawn"):
        return
    difference = mean_difference(shown, expected.resize(shown.size, Image.LANCZOS))
    print(f"the pedal on the welcome page ({shown.width} x {shown.height}): mean difference {difference:.2f} of 255")
    failures.check(difference < LARGEST_PICTURE_DIFFERENCE, "the welcome page does not show the pedal beside its text")


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    setup_exe, build_dir, screenshot_png = (os.path.abspath(argument) for argument in arguments)
    for path in (setup_exe, *(os.path.join(build_dir, built) for built in (BUILT_BUNDLE, BUILT_CLAP_MODULE, BUILT_PRESETS))):
        if not os.path.exists(path):
            print(f"windows_installer_test: {path} is missing")
            return 1

    failures = Failures()
    version = read_version()
    failures.run("the installer's version resource", check_version_resource, setup_exe, version)
    with tempfile.TemporaryDirectory(prefix="vortelline-installer-test-") as scratch:
        wine = Wine(os.path.join(scratch, "prefix"))
        try:
            wine.boot()
            install_over_and_uninstall(failures, wine, setup_exe, build_dir, version, scratch)
            check_shared_folders_left_as_found(failures, wine, setup_exe)
            failures.run("the welcome page", check_welcome_page_shows_the_pedal, wine, setup_exe, version,
                         screenshot_png, scratch)
        except Abandon as step:
            print(f"stopped after: {step}")
        finally:
            wine.shut_down()

    if failures.messages:
        print(f"{len(failures.messages)} check(s) failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
