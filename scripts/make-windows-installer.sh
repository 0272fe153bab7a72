#!/usr/bin/env bash
# Makes the Windows x64 installer, DIST_DIR/Vortelline-<version>-windows-x64-setup.exe,
# from the Windows build (the VST3 bundle, the CLAP plug-in and the factory
# presets), the Linux build (the pedal icon) and the pedal's panel picture
# (beside the welcome and finish pages). Builds neither: run
# scripts/build-windows.sh and a Linux build first.
# Usage: make-windows-installer.sh DIST_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 DIST_DIR" >&2
    exit 2
fi
mkdir -p "$1"
DIST_DIR=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."

WINDOWS_BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
BUNDLE="$WINDOWS_BUILD_DIR/processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
CLAP_FILE="$WINDOWS_BUILD_DIR/processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap"
PRESET_DIR="$WINDOWS_BUILD_DIR/presets/Qev/Vortelline"
# shellcheck source=lib/release-files.sh
source scripts/lib/release-files.sh
ICON_DIR="$(release_icon_dir)/hicolor"
ICON_NAME=$RELEASE_ICON_NAME
PANEL_PICTURE=resources/VortellineGUI.png
FONT_LICENSE=resources/fonts/LICENSE
SCRIPT=packaging/windows/Vortelline.nsi
INPUTS=packaging/windows/installer_inputs.py

fail() {
    echo "make-windows-installer: $*" >&2
    exit 1
}

check_inputs() {
    local file
    for file in "$BUNDLE/Contents/x86_64-win/Vortelline.vst3" "$CLAP_FILE" "$ICON_DIR/48x48/apps/$ICON_NAME.png" \
                "$ICON_DIR/256x256/apps/$ICON_NAME.png"; do
        [ -f "$file" ] || fail "$file is missing; build it first (bash scripts/release.sh does)"
    done
    compgen -G "$PRESET_DIR/*.vstpreset" >/dev/null \
        || fail "$PRESET_DIR has no factory presets; build them first (bash scripts/build-windows.sh does)"
    command -v makensis >/dev/null || fail "makensis is missing; install Debian's nsis package"
    /usr/bin/python3 -c "import PIL" 2>/dev/null || fail "python3-pil is missing; install Debian's python3-pil package"
}

# Four numbers, as a Windows version resource holds them.
resource_version() {
    local version="$1"
    [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] \
        || fail "VERSION: '$version' is not of the form MAJOR.MINOR.PATCH"
    echo "$version.0"
}

copyright_line() {
    local line
    line=$(grep -m 1 '^Copyright' LICENSE) || fail "LICENSE: no line starting with 'Copyright'"
    echo "$line"
}

check_inputs
VERSION=$(release_version)
VI_VERSION=$(resource_version "$VERSION")
COPYRIGHT=$(copyright_line)
SETUP="$DIST_DIR/Vortelline-$VERSION-windows-x64-setup.exe"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ICON="$WORK/Vortelline.ico"
WIZARD_PICTURE="$WORK/wizard.bmp"
/usr/bin/python3 "$INPUTS" icon "$ICON_DIR/48x48/apps/$ICON_NAME.png" "$ICON_DIR/256x256/apps/$ICON_NAME.png" "$ICON"
/usr/bin/python3 "$INPUTS" wizard-picture "$PANEL_PICTURE" "$WIZARD_PICTURE"
# The licence page shows the plug-in's licence and then the font's, which the
# plug-ins carry inside them; both are installed beside the uninstaller, with
# Windows' own line ends, for Notepad.
sed 's/$/\r/' LICENSE > "$WORK/LICENSE.txt"
sed 's/$/\r/' "$FONT_LICENSE" > "$WORK/LICENSE-DejaVu-Sans.txt"
/usr/bin/python3 "$INPUTS" file-lists "$BUNDLE" "$CLAP_FILE" "$PRESET_DIR" "$ICON" "$WORK/installed-files.nsh" \
    "$WORK/LICENSE.txt" "$WORK/LICENSE-DejaVu-Sans.txt"
{
    cat LICENSE
    printf '\n\n%s\n\n' "The readouts' font, DejaVu Sans Bold, inside the plug-ins:"
    cat "$FONT_LICENSE"
} > "$WORK/licence-page.txt"

rm -f "$SETUP"
# -V2: warnings and errors only; -WX: a warning is a fault in this script.
makensis -V2 -WX -INPUTCHARSET UTF8 \
    "-DVERSION=$VERSION" "-DVI_VERSION=$VI_VERSION" "-DCOPYRIGHT=$COPYRIGHT" \
    "-DLICENSE_FILE=$WORK/LICENSE.txt" "-DFONT_LICENSE_FILE=$WORK/LICENSE-DejaVu-Sans.txt" \
    "-DLICENSE_PAGE_FILE=$WORK/licence-page.txt" \
    "-DICON_FILE=$ICON" "-DWIZARD_PICTURE=$WIZARD_PICTURE" \
    "-DGENERATED_DIR=$WORK" "-DOUT_FILE=$SETUP" \
    "$SCRIPT" || fail "makensis failed on $SCRIPT"

echo "Windows installer: $SETUP ($(du -h "$SETUP" | cut -f 1), $(stat -c %s "$SETUP") bytes)"
