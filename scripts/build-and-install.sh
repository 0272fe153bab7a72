#!/usr/bin/env bash
# Sets everything up, builds the VST3, CLAP and LV2 plug-ins and the
# standalone application in Release, installs the VST3 into ~/.vst3, its
# factory presets into ~/.vst3/presets/Qev/Vortelline, the CLAP plug-in into
# ~/.clap, the LV2 bundle (its presets inside) into ~/.lv2 and the application
# with its desktop entry and icons into ~/.local, shows what a host sees of
# the installed bundle, and renders the demo through it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
INSTALL_DIR="${VST3_INSTALL_DIR:-$HOME/.vst3}"
PRESET_DIR="${VST3_PRESET_DIR:-$HOME/.vst3/presets}/Qev/Vortelline"
CLAP_DIR="${CLAP_INSTALL_DIR:-$HOME/.clap}"
LV2_DIR="${LV2_INSTALL_DIR:-$HOME/.lv2}"
APPLICATION_DIR="${VORTELLINE_STANDALONE_INSTALL_DIR:-$HOME/.local/bin}"
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}"
DEMO_DIR="$(realpath -m "$BUILD_DIR")/demo"

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh build
# The tests need packages of their own (scripts/test.sh installs them).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLINE_BUILD_TESTS=OFF \
    -DVORTELLINE_STANDALONE_INSTALL_DIR="$APPLICATION_DIR"
cmake --build "$BUILD_DIR" --target Vortelline_VST3 VortellineFactoryPresets Vortelline_CLAP Vortelline_LV2 VortellineLv2Presets \
    Vortelline_Standalone vortelline-info vortelline-render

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

# install puts a new file in place of an older copy, which a running host
# may have loaded, instead of writing into it.
install -D -m 755 "$BUILD_DIR/processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap" "$CLAP_DIR/Vortelline.clap"
echo "Installed $CLAP_DIR/Vortelline.clap (the CLAP plug-in, com.qev.vortelline)"

mkdir -p "$LV2_DIR"
rm -rf "$LV2_DIR/Vortelline.lv2"
cp -R "$BUILD_DIR/processor/Vortelline_artefacts/Release/LV2/Vortelline.lv2" "$LV2_DIR/"
echo "Installed $LV2_DIR/Vortelline.lv2 (the LV2 plug-in, urn:qev:vortelline, with its factory presets)"

install -D -m 755 "$BUILD_DIR/processor/Vortelline_artefacts/Release/Standalone/Vortelline" "$APPLICATION_DIR/Vortelline"
echo "Installed $APPLICATION_DIR/Vortelline (the standalone application)"
for entry in "$BUILD_DIR"/standalone/*.desktop; do
    install -D -m 644 "$entry" "$DATA_DIR/applications/$(basename "$entry")"
    echo "Installed $DATA_DIR/applications/$(basename "$entry")"
done
for icon in $(cd "$BUILD_DIR/standalone/icons" && find hicolor -name '*.png' | sort); do
    install -D -m 644 "$BUILD_DIR/standalone/icons/$icon" "$DATA_DIR/icons/$icon"
    echo "Installed $DATA_DIR/icons/$icon"
done

"$BUILD_DIR/bin/vortelline-info" "$INSTALL_DIR/Vortelline.vst3"

mkdir -p "$DEMO_DIR"
"$BUILD_DIR/bin/vortelline-render" --plugin "$INSTALL_DIR/Vortelline.vst3" --demo --rate 0.4 --color on \
    --save-input "$DEMO_DIR/demo-input.wav" --spectrogram "$DEMO_DIR/demo-spectrogram.png" "$DEMO_DIR/demo-output.wav"
echo "Demo input:       $DEMO_DIR/demo-input.wav"
echo "Demo output:      $DEMO_DIR/demo-output.wav"
echo "Spectrogram:      $DEMO_DIR/demo-spectrogram.png"
