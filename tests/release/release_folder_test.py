#!/usr/bin/python3
"""Checks the release folder as a download page would offer it: the six
artifacts, each named with the version, and SHA256SUMS covering each of them
with its right checksum. Nothing else of this version is there; files of
other releases that the folder kept (it may be the user's own) may be.

The Windows zip, which users unpack by hand, holds the VST3 bundle, the CLAP
plug-in (a 64-bit Windows DLL exporting the entry CLAP hosts look for), the
factory presets, an INSTALL.txt that says where each of them goes and the
licences (the plug-in's own and that of the font it carries inside it), and
nothing else.

Usage: release_folder_test.py DIST_DIR VERSION"""

import hashlib
import os
import sys
import zipfile

import pefile

ZIP_VST3_MODULE = "Vortelline.vst3/Contents/x86_64-win/Vortelline.vst3"
ZIP_CLAP_MODULE = "Vortelline.clap"
ZIP_INSTALL_TEXT = "INSTALL.txt"
ZIP_LICENCES = ("LICENSE.txt", "LICENSE-DejaVu-Sans.txt")
ZIP_PRESETS = "VST3 Presets/Qev/Vortelline/"
ZIP_FOLDERS = ("Vortelline.vst3/", ZIP_PRESETS)
# The symbol a CLAP host looks the plug-in up by.
CLAP_ENTRY = b"clap_entry"
# Where INSTALL.txt sends the VST3 plug-in, the CLAP plug-in and the presets.
ZIP_DESTINATIONS = (r"C:\Program Files\Common Files\VST3", r"C:\Program Files\Common Files\CLAP",
                    r"Documents\VST3 Presets\Qev\Vortelline")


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


def clap_module_faults(module):
    """What keeps the bytes from being a 64-bit Windows CLAP plug-in."""
    try:
        image = pefile.PE(data=module)
    except pefile.PEFormatError as error:
        return [f"{ZIP_CLAP_MODULE} is no Windows module: {error}"]
    faults = []
    if image.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append(f"{ZIP_CLAP_MODULE} is not for x64 (machine {image.FILE_HEADER.Machine:#x})")
    if not image.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"]:
        faults.append(f"{ZIP_CLAP_MODULE} is not a DLL")
    exports = getattr(image, "DIRECTORY_ENTRY_EXPORT", None)
    if exports is None or CLAP_ENTRY not in {symbol.name for symbol in exports.symbols}:
        faults.append(f"{ZIP_CLAP_MODULE} does not export {CLAP_ENTRY.decode()}")
    return faults


def windows_zip_faults(path):
    with zipfile.ZipFile(path) as archive:
        files = [name for name in archive.namelist() if not name.endswith("/")]
        presets = [name for name in files if name.startswith(ZIP_PRESETS) and name.endswith(".vstpreset")]
        faults = [f"{os.path.basename(path)} lacks {name}"
                  for name in (ZIP_VST3_MODULE, ZIP_CLAP_MODULE, ZIP_INSTALL_TEXT, *ZIP_LICENCES) if name not in files]
        if not presets:
            faults.append(f"{os.path.basename(path)} holds no factory presets in {ZIP_PRESETS}")
        unexpected = sorted(name for name in files
                            if name not in (ZIP_CLAP_MODULE, ZIP_INSTALL_TEXT, *ZIP_LICENCES)
                            and not name.startswith(ZIP_FOLDERS))
        if unexpected:
            faults.append(f"{os.path.basename(path)} holds files it should not: {unexpected}")
        if ZIP_CLAP_MODULE in files:
            faults += clap_module_faults(archive.read(ZIP_CLAP_MODULE))
        if ZIP_INSTALL_TEXT in files:
            text = " ".join(archive.read(ZIP_INSTALL_TEXT).decode("utf-8").split())
            faults += [f"{ZIP_INSTALL_TEXT} does not name {place}" for place in ZIP_DESTINATIONS if place not in text]
            if f"its {len(presets)} factory presets" not in text:
                faults.append(f"{ZIP_INSTALL_TEXT} does not count the {len(presets)} factory presets")
    return faults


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

    windows_zip = f"Vortelline-{version}-windows-x64.zip"
    if windows_zip in present:
        failures += windows_zip_faults(os.path.join(dist, windows_zip))

    for failure in failures:
        print(failure)
    if not failures:
        print(f"all {len(artifacts)} artifacts present, with matching checksums; the Windows zip holds what it should")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
