#!/usr/bin/env bash
# Builds everything a release ships and writes it into dist/:
#   Vortelline-<version>-windows-x64-setup.exe   the Windows installer
#   Vortelline-<version>-windows-x64.zip         the portable Windows copy
#   vortelline_<version>-1_amd64.deb             the Debian package
#   Vortelline-<version>-linux-x64.tar.gz        the portable Linux tarball
#   SHA256SUMS                                   their checksums
# dist/ is what a release uploads. It builds in the same folders as the
# other commands (VORTELLINE_BUILD_DIR, VORTELLINE_WINDOWS_BUILD_DIR), so
# after them it only packs; a folder configured already keeps its options.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
WINDOWS_BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
DIST_DIR="${VORTELLINE_DIST_DIR:-$PWD/dist}"
# shellcheck source=lib/release-files.sh
source scripts/lib/release-files.sh
VERSION=$(release_version)

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export VORTELLINE_BUILD_DIR="$BUILD_DIR" VORTELLINE_WINDOWS_BUILD_DIR="$WINDOWS_BUILD_DIR"
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

bash scripts/install-deps.sh release

echo "== Linux build"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLINE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" --target Vortelline_VST3 VortellineFactoryPresets Vortelline_LV2 VortellineLv2Presets \
    Vortelline_Standalone vortelline-info vortelline-render

echo "== Windows build"
bash scripts/build-windows.sh

echo "== Packing into $DIST_DIR"
rm -rf "$DIST_DIR"
mkdir -p "$DIST_DIR"
cp "$WINDOWS_BUILD_DIR/Vortelline-$VERSION-windows-x64.zip" "$DIST_DIR/"
bash scripts/make-windows-installer.sh "$DIST_DIR"
bash scripts/make-debian-package.sh "$DIST_DIR"
bash scripts/make-linux-tarball.sh "$DIST_DIR"
(cd "$DIST_DIR" && sha256sum -- *.exe *.zip *.deb *.tar.gz > SHA256SUMS)

echo "== Release $VERSION"
(cd "$DIST_DIR" && find . -maxdepth 1 -type f -printf '%f\n' | sort | while read -r artifact; do
    printf '%-44s %s\n' "$artifact" "$(du -h --apparent-size "$artifact" | cut -f1)"
done)
