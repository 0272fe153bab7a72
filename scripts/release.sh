#!/usr/bin/env bash
# Builds everything a release ships and writes it into dist/:
#   Vortelline-<version>-windows-x64-setup.exe   the Windows installer
#   Vortelline-<version>-windows-x64.zip         the portable Windows copy
#   vortelline_<version>-1_amd64.deb             the Debian package
#   Vortelline-<version>-linux-x64.tar.gz        the portable Linux tarball
#   vortelline_<version>-1_arm64.deb             both again for Linux on
#   Vortelline-<version>-linux-arm64.tar.gz      64-bit ARM, cross-built
#   SHA256SUMS                                   their checksums
# dist/ is what a release uploads. It builds in the same folders as the
# other commands (VORTELLINE_BUILD_DIR, VORTELLINE_WINDOWS_BUILD_DIR,
# VORTELLINE_ARM64_BUILD_DIR), so after them it only packs; a folder
# configured already keeps its options.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
WINDOWS_BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
ARM64_BUILD_DIR="${VORTELLINE_ARM64_BUILD_DIR:-build-arm64}"
DIST_DIR="${VORTELLINE_DIST_DIR:-$PWD/dist}"
# shellcheck source=lib/release-files.sh
source scripts/lib/release-files.sh
VERSION=$(release_version)

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export VORTELLINE_BUILD_DIR="$BUILD_DIR" VORTELLINE_WINDOWS_BUILD_DIR="$WINDOWS_BUILD_DIR"
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

bash scripts/install-deps.sh release arm64

LINUX_TARGETS=(Vortelline_VST3 VortellineFactoryPresets Vortelline_CLAP Vortelline_LV2 VortellineLv2Presets
               Vortelline_Standalone vortelline-info vortelline-render)

# Builds what the Linux artifacts hold in the folder $1, configuring it
# with the further options $2... first if it is new.
build_linux() {
    local folder=$1
    shift
    if [ ! -f "$folder/CMakeCache.txt" ]; then
        cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLINE_BUILD_TESTS=OFF "$@" >/dev/null
    fi
    cmake --build "$folder" --target "${LINUX_TARGETS[@]}"
}

echo "== Linux build"
build_linux "$BUILD_DIR"

echo "== Linux arm64 build"
build_linux "$ARM64_BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake

echo "== Windows build"
bash scripts/build-windows.sh

echo "== Packing into $DIST_DIR"
mkdir -p "$DIST_DIR"
release_clear_artifacts "$DIST_DIR" "$VERSION"
bash scripts/make-windows-zip.sh "$DIST_DIR"
bash scripts/make-windows-installer.sh "$DIST_DIR"
for folder in "$BUILD_DIR" "$ARM64_BUILD_DIR"; do
    VORTELLINE_BUILD_DIR="$folder" bash scripts/make-debian-package.sh "$DIST_DIR"
    VORTELLINE_BUILD_DIR="$folder" bash scripts/make-linux-tarball.sh "$DIST_DIR"
done
mapfile -t ARTIFACTS < <(release_artifact_names "$VERSION" | grep -vx SHA256SUMS)
(cd "$DIST_DIR" && sha256sum -- "${ARTIFACTS[@]}" > SHA256SUMS)

echo "== Release $VERSION"
(cd "$DIST_DIR" && for artifact in "${ARTIFACTS[@]}" SHA256SUMS; do
    printf '%-44s %s\n' "$artifact" "$(du -h --apparent-size "$artifact" | cut -f1)"
done)
