#!/usr/bin/env bash
# Builds the Windows x64 VST3 and CLAP plug-ins on this Linux machine with
# MinGW-w64 (and Wine, which runs JUCE's build-time helper), from the same
# sources and CMake as the Linux build, writes the factory presets with it,
# and packs them into a zip for release (scripts/make-windows-zip.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

# The sysroot the build folder was configured with, if any.
configured_sysroot() {
    sed -n 's/^VORTELLINE_MINGW_SYSROOT:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" 2>/dev/null
}

bash scripts/install-deps.sh windows
SYSROOT=$(bash scripts/fetch-windows-deps.sh)

# The toolchain file writes the sysroot into the compiler and linker flags,
# which CMake takes from it only when a build folder is first configured; a
# folder configured with another sysroot (another MinGW-w64 version) starts
# afresh.
FRESH=()
if [ -f "$BUILD_DIR/CMakeCache.txt" ] && [ "$(configured_sysroot)" != "$SYSROOT" ]; then
    FRESH=(--fresh)
fi
# The test programs need packages of their own (scripts/test.sh installs them).
cmake "${FRESH[@]}" -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DVORTELLINE_MINGW_SYSROOT="$SYSROOT" \
    -DVORTELLINE_BUILD_TESTS=OFF -DVORTELLINE_BUILD_TOOLS=OFF
cmake --build "$BUILD_DIR" --target Vortelline_VST3 Vortelline_CLAP VortellineFactoryPresets

VORTELLINE_WINDOWS_BUILD_DIR="$BUILD_DIR" bash scripts/make-windows-zip.sh "$BUILD_DIR"

ARTEFACTS="$BUILD_DIR/processor/Vortelline_artefacts/Release"
echo "Windows VST3:     $ARTEFACTS/VST3/Vortelline.vst3"
echo "Windows CLAP:     $ARTEFACTS/CLAP/Vortelline.clap"
echo "Install by copying Vortelline.vst3 into C:\\Program Files\\Common Files\\VST3 on Windows,"
echo "Vortelline.clap into C:\\Program Files\\Common Files\\CLAP, and the VST3 Presets folder"
echo "into your Documents folder (Documents\\VST3 Presets\\Qev\\Vortelline); the zip's INSTALL.txt says so too."
