#!/usr/bin/env bash
# Times full repaints of the Windows editor under Wine, in a window of a
# host's own on a virtual screen of its own, at 100, 150 and 200 % (the
# content scale a host hands the view on a display scaled so): each repaint
# invalidates the whole window and has Windows paint it at once. Uses the
# Windows build folder the test command builds (scripts/test.sh); builds
# nothing.
# Usage: bench-windows-editor.sh [REPAINTS]
set -euo pipefail
cd "$(dirname "$0")/.."

WINDOWS_BUILD_DIR="$(realpath -m "${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}")"
REPAINTS="${1:-300}"
TOOL="$WINDOWS_BUILD_DIR/bin/vortelline-editor-window.exe"
BUNDLE="$WINDOWS_BUILD_DIR/processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
# Room for the editor at 200 %: the rest of the window would be off the
# screen, and not painted.
SCREEN=1024x1024x24

for file in "$TOOL" "$BUNDLE"; do
    [ -e "$file" ] || { echo "bench-windows-editor: $file is missing; build the Windows tests first" >&2; exit 1; }
done

CLOSE_REQUEST=$(mktemp)
trap 'rm -f "$CLOSE_REQUEST"' EXIT

# One screen for the three runs: Wine's processes of a prefix share the
# screen size the first of them found.
xvfb-run -a -s "-screen 0 $SCREEN" bash -c '
    for scale in 1 1.5 2; do
        env WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
            wine "$2" --scale "$scale" --time-repaints "$4" "$3" "$5" | grep "^full repaint"
    done' timing "$WINDOWS_BUILD_DIR" "$TOOL" "$BUNDLE" "$REPAINTS" "$CLOSE_REQUEST"
