#!/usr/bin/env bash
# Sets everything up, builds the VST3 in Release, installs it into ~/.vst3
# and loads the installed bundle through a VST3 host path to show it works.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
INSTALL_DIR="${VST3_INSTALL_DIR:-$HOME/.vst3}"

bash scripts/install-deps.sh build
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --target Vortelline_VST3 vortelline-info

BUNDLE="$BUILD_DIR/processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
mkdir -p "$INSTALL_DIR"
rm -rf "$INSTALL_DIR/Vortelline.vst3"
cp -R "$BUNDLE" "$INSTALL_DIR/"
echo "Installed $INSTALL_DIR/Vortelline.vst3"

"$BUILD_DIR/bin/vortelline-info" "$INSTALL_DIR/Vortelline.vst3"
