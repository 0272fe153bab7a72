#!/usr/bin/env bash
# Builds the Windows x64 VST3 on this Linux machine with MinGW-w64 (and Wine,
# which runs JUCE's build-time helper), from the same sources and CMake as the
# Linux build, writes the factory presets with it, and packs both into a zip
# for release.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
VERSION=$(head -n 1 VERSION)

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
cmake --build "$BUILD_DIR" --target Vortelline_VST3 VortellineFactoryPresets

ARTEFACTS="$BUILD_DIR/processor/Vortelline_artefacts/Release/VST3"
# The zip is written from inside the staging folder.
ZIP="$(realpath -m "$BUILD_DIR")/Vortelline-$VERSION-windows-x64.zip"
rm -f "$ZIP"
# The zip holds the bundle and, beside it, the factory presets in the folder
# layout of Documents\VST3 Presets.
STAGING="$BUILD_DIR/zip-staging"
rm -rf "$STAGING"
mkdir -p "$STAGING/VST3 Presets/Qev"
cp -R "$ARTEFACTS/Vortelline.vst3" "$STAGING/"
cp -R "$BUILD_DIR/presets/Qev/Vortelline" "$STAGING/VST3 Presets/Qev/"
(cd "$STAGING" && /usr/bin/python3 -m zipfile -c "$ZIP" Vortelline.vst3 "VST3 Presets")

echo "Windows bundle:   $ARTEFACTS/Vortelline.vst3"
echo "Release zip:      $ZIP"
echo "Install by copying Vortelline.vst3 into C:\\Program Files\\Common Files\\VST3 on Windows,"
echo "and the VST3 Presets folder into your Documents folder (Documents\\VST3 Presets\\Qev\\Vortelline)."
