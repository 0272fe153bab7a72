"""The Linux targets a release is made for, as the release tests meet them:
the names an artifact carries, where the VST3 bundle keeps the plug-in, the
C library's loader, the machine its ELF files name, and how this machine runs
the target's programs (QEMU's user-mode emulator, called by name, for a
target that is not its own)."""

import os
import platform
import re
from dataclasses import dataclass

PACKAGE_NAME = re.compile(r"vortelline_(\d+\.\d+\.\d+)-1_([a-z0-9]+)\.deb")
# The e_machine values of the ELF standard.
ELF_MACHINE_X86_64 = 62
ELF_MACHINE_AARCH64 = 183


@dataclass(frozen=True)
class Target:
    debian_architecture: str
    tarball_architecture: str
    vst3_folder: str
    loader: str
    machine: str
    elf_machine: int
    emulator: str

    def command(self, program, *arguments):
        """The command line that runs the target's program here."""
        runs_natively = platform.machine() == self.machine
        return [*(() if runs_natively else (self.emulator,)), program, *arguments]


TARGETS = (
    Target("amd64", "x64", "x86_64-linux", "ld-linux-x86-64.so.2", "x86_64", ELF_MACHINE_X86_64, "qemu-x86_64-static"),
    Target("arm64", "arm64", "aarch64-linux", "ld-linux-aarch64.so.1", "aarch64", ELF_MACHINE_AARCH64,
           "qemu-aarch64-static"),
)


def of_package(path):
    """The target of the Debian package at path, from its name."""
    name = PACKAGE_NAME.fullmatch(os.path.basename(path))
    if name is None:
        raise SystemExit(f"{path}: not named vortelline_<version>-1_<architecture>.deb")
    return next(target for target in TARGETS if target.debian_architecture == name[2])


def by_tarball_architecture(name):
    return next(target for target in TARGETS if target.tarball_architecture == name)
