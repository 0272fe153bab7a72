#!/usr/bin/env bash
# Packs the Windows x64 build into DIST_DIR/Vortelline-<version>-windows-x64.zip,
# for users who install by hand: the VST3 bundle, the CLAP plug-in, the
# factory presets in the folder layout of Documents\VST3 Presets, an
# INSTALL.txt saying where each goes, and the licences: the plug-in's own and
# that of the font its readouts carry inside them. Builds nothing: run
# scripts/build-windows.sh first.
# Usage: make-windows-zip.sh DIST_DIR
# VORTELLINE_WINDOWS_BUILD_DIR names the build folder (default build-windows).
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 DIST_DIR" >&2
    exit 2
fi
mkdir -p "$1"
DIST_DIR=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

WINDOWS_BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
ARTEFACTS="$WINDOWS_BUILD_DIR/processor/Vortelline_artefacts/Release"
BUNDLE="$ARTEFACTS/VST3/Vortelline.vst3"
CLAP_FILE="$ARTEFACTS/CLAP/Vortelline.clap"
PRESET_DIR="$WINDOWS_BUILD_DIR/presets/Qev/Vortelline"
VERSION=$(head -n 1 VERSION)
ZIP="$DIST_DIR/Vortelline-$VERSION-windows-x64.zip"

fail() {
    echo "make-windows-zip: $*" >&2
    exit 1
}

check_inputs() {
    local file
    for file in "$BUNDLE/Contents/x86_64-win/Vortelline.vst3" "$CLAP_FILE"; do
        [ -f "$file" ] || fail "$file is missing; build it first (bash scripts/build-windows.sh does)"
    done
    compgen -G "$PRESET_DIR/*.vstpreset" >/dev/null \
        || fail "$PRESET_DIR has no factory presets; build them first (bash scripts/build-windows.sh does)"
}

# Windows' own line ends, for Notepad.
with_windows_line_ends() {
    sed 's/$/\r/'
}

write_install_text() {
    local preset_count title
    preset_count=$(find "$PRESET_DIR" -name '*.vstpreset' | wc -l)
    title="Vortelline $VERSION for Windows x64"
    with_windows_line_ends > "$1" <<EOF
$title
$(printf '%*s' "${#title}" '' | tr ' ' '=')

What is inside
  Vortelline.vst3\\    the VST3 plug-in
  Vortelline.clap     the CLAP plug-in
  VST3 Presets\\       its $preset_count factory presets, in Qev\\Vortelline
  LICENSE.txt         the licence (GNU Affero General Public License)
  LICENSE-DejaVu-Sans.txt
                      the licence of the readouts' font, DejaVu Sans Bold,
                      which the plug-ins carry inside them

Install by hand
  Copy Vortelline.vst3 into C:\\Program Files\\Common Files\\VST3
  Copy Vortelline.clap into C:\\Program Files\\Common Files\\CLAP
  Copy the VST3 Presets folder into your Documents folder, so that the
  presets are in Documents\\VST3 Presets\\Qev\\Vortelline
Windows asks for an administrator's permission to write into Program
Files. VST3 hosts then find the VST3 plug-in and its presets by
themselves, and CLAP hosts the CLAP plug-in.

Vortelline-$VERSION-windows-x64-setup.exe puts the same files in place for
every user of the computer, and takes them out again from Settings > Apps.
EOF
}

check_inputs
STAGING=$(mktemp -d)
trap 'rm -rf "$STAGING"' EXIT
mkdir -p "$STAGING/VST3 Presets/Qev"
cp -R "$BUNDLE" "$STAGING/"
cp "$CLAP_FILE" "$STAGING/"
cp -R "$PRESET_DIR" "$STAGING/VST3 Presets/Qev/"
write_install_text "$STAGING/INSTALL.txt"
with_windows_line_ends < LICENSE > "$STAGING/LICENSE.txt"
with_windows_line_ends < resources/fonts/LICENSE > "$STAGING/LICENSE-DejaVu-Sans.txt"
rm -f "$ZIP"
(cd "$STAGING" && /usr/bin/python3 -m zipfile -c "$ZIP" Vortelline.vst3 Vortelline.clap "VST3 Presets" INSTALL.txt \
    LICENSE.txt LICENSE-DejaVu-Sans.txt)
echo "Windows zip: $ZIP"
