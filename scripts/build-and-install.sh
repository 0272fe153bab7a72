#!/usr/bin/env bash
# Sets everything up, builds the VST3 in Release, installs it into ~/.vst3
# and its factory presets into ~/.vst3/presets/Qev/Vortelline, shows what a
# host sees of the installed bundle, and renders the demo through it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
INSTALL_DIR="${VST3_INSTALL_DIR:-$HOME/.vst3}"
PRESET_DIR="${VST3_PRESET_DIR:-$HOME/.vst3/presets}/Qev/Vortelline"
DEMO_DIR="$PWD/$BUILD_DIR/demo"

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh build
# The tests need packages of their own (scripts/test.sh installs them).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLINE_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --target Vortelline_VST3 VortellineFactoryPresets vortelline-info vortelline-render

BUNDLE="$BUILD_DIR/processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
mkdir -p "$INSTALL_DIR"
rm -rf "$INSTALL_DIR/Vortelline.vst3"
cp -R "$BUNDLE" "$INSTALL_DIR/"
echo "Installed $INSTALL_DIR/Vortelline.vst3"

# Hosts save their users' presets into the same folder, so the factory files
# are copied over their older selves and nothing else there is touched.
mkdir -p "$PRESET_DIR"
cp "$BUILD_DIR"/presets/Qev/Vortelline/*.vstpreset "$PRESET_DIR/"
echo "Installed the factory presets in $PRESET_DIR"

"$BUILD_DIR/bin/vortelline-info" "$INSTALL_DIR/Vortelline.vst3"

mkdir -p "$DEMO_DIR"
"$BUILD_DIR/bin/vortelline-render" --plugin "$INSTALL_DIR/Vortelline.vst3" --demo --rate 0.4 --color on \
    --save-input "$DEMO_DIR/demo-input.wav" --spectrogram "$DEMO_DIR/demo-spectrogram.png" "$DEMO_DIR/demo-output.wav"
echo "Demo input:       $DEMO_DIR/demo-input.wav"
echo "Demo output:      $DEMO_DIR/demo-output.wav"
echo "Spectrogram:      $DEMO_DIR/demo-spectrogram.png"
