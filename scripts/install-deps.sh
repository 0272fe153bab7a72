#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vortelline needs,
# skipping the ones already there.
# Usage: install-deps.sh [build|test|bench|artwork|windows|windows-test|arm64|arm64-test|release|release-test]...
set -euo pipefail

BUILD_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev
    libjpeg-dev libpng-dev zlib1g-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libasound2-dev libflac-dev
    # The application's JACK support reads JACK's headers; it loads the
    # library when it starts.
    libjack-jackd2-dev
    # The CLAP plug-in is built on the CLAP standard's C headers, which
    # Debian carries in this package, and the LV2 plug-in on the LV2
    # standard's headers.
    dpf-source lv2-dev
)
TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev
    # The standalone application's windows on a virtual screen.
    python3 python3-pil python3-xlib xvfb x11-apps
    # LV2 hosts: Debian's command-line ones and the library the tests' own is
    # built on; the LV2 UI test clicks through the X test extension; the LV2
    # standard's own validator (lv2_validate, from lv2-dev above, runs
    # sordi's sord_validate).
    lilv-utils liblilv-dev libxtst-dev sordi
    # The application on a JACK server of the test's own (jackd's dummy
    # driver), with jack_lsp to see its connections.
    jackd2
    # The application on a PipeWire session of the test's own, through
    # PipeWire's JACK layer and its ALSA plug-in.
    pipewire pipewire-bin wireplumber pipewire-jack pipewire-alsa dbus-daemon
    # A CLAP host of another maker's: Qtractor's plug-in scanner, and
    # Qtractor opening a session on jackd's dummy driver (above).
    qtractor
)

# The benchmark's peer: Debian's caps LADSPA plug-ins, loaded through the
# LADSPA header.
BENCH_PACKAGES=(
    caps ladspa-sdk
)

# The Windows x64 cross build: compiler, zlib for Windows, and Wine, which
# runs JUCE's moduleinfo.json writer while building.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 python3
)
WINDOWS_TEST_PACKAGES=(
    googletest python3-pefile python3-pil xvfb xauth x11-apps
)

# The release artifacts: the Windows installer (NSIS, with its icon drawn by
# Python's imaging library), the Debian package and its manual pages.
RELEASE_PACKAGES=(
    nsis help2man python3-pil
)
# The Debian package is checked with lintian, and installed on minimal
# Debian 12 and 13 systems that debootstrap builds; the Windows installer's
# test finds its window on a virtual screen with xwininfo.
RELEASE_TEST_PACKAGES=(
    lintian debootstrap x11-utils
)

# Linux on 64-bit ARM, cross-built: the cross compiler, QEMU's user-mode
# emulator that runs the helpers and the tests, and the arm64 builds of the
# libraries (Debian's multiarch installs them beside this machine's own).
ARM64_PACKAGES=(
    g++-aarch64-linux-gnu qemu-user-static libstdc++6:arm64
    libjpeg-dev:arm64 libpng-dev:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64
    libx11-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64 libxext-dev:arm64 libxcursor-dev:arm64
    libasound2-dev:arm64 libflac-dev:arm64 libjack-jackd2-dev:arm64
)
ARM64_TEST_PACKAGES=(
    googletest liblilv-dev:arm64 libxtst-dev:arm64
)

ARTWORK_PACKAGES=(
    python3 python3-pil python3-numpy fonts-urw-base35 file
)

packages=()
for group in "${@:-build}"; do
    case "$group" in
        test) packages+=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
        bench) packages+=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}") ;;
        artwork) packages+=("${ARTWORK_PACKAGES[@]}") ;;
        windows) packages+=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}") ;;
        windows-test) packages+=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}") ;;
        build) packages+=("${BUILD_PACKAGES[@]}") ;;
        release) packages+=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}") ;;
        arm64) packages+=("${BUILD_PACKAGES[@]}" "${ARM64_PACKAGES[@]}") ;;
        arm64-test) packages+=("${BUILD_PACKAGES[@]}" "${ARM64_PACKAGES[@]}" "${ARM64_TEST_PACKAGES[@]}") ;;
        release-test) packages+=("${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}" "${RELEASE_TEST_PACKAGES[@]}") ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done

PIPEWIRE_ALSA_DEFAULT=/etc/alsa/conf.d/99-pipewire-default.conf

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
# pipewire-alsa sends every program's ALSA default to PipeWire, for the whole
# machine, through a link in /etc/alsa/conf.d; the tests point ALSA at
# PipeWire for their own processes only. Installed here, the link lands
# under a name ALSA does not read, and the machine's ALSA default stays
# what it was (a desktop that already has the package keeps its own).
if printf '%s\n' "${missing[@]}" | grep -qx pipewire-alsa; then
    $SUDO dpkg-divert --local --no-rename --divert "$PIPEWIRE_ALSA_DEFAULT.disabled" --add "$PIPEWIRE_ALSA_DEFAULT"
fi
# Packages for another architecture need it added to dpkg's list first.
for architecture in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        $SUDO dpkg --add-architecture "$architecture"
    fi
done
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
