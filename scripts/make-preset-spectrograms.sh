#!/usr/bin/env bash
# Draws docs/presets/<preset>.png for the README: the demo rendered through
# each factory preset, as a small spectrogram (left channel above right).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
PICTURE_WIDTH=480
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh build artwork
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target vortelline-render VortellineFactoryPresets

RENDER="$BUILD_DIR/bin/vortelline-render"
mkdir -p docs/presets

# --list-presets gives "Name: description" lines, each followed by an
# indented line of settings.
"$RENDER" --list-presets | grep -v '^ ' | cut -d: -f1 | while IFS= read -r name; do
    slug=$(printf '%s' "$name" | tr 'A-Z ' 'a-z-')
    "$RENDER" --preset "$name" --demo --spectrogram "$SCRATCH/$slug.png" "$SCRATCH/$slug.wav" >/dev/null
    /usr/bin/python3 - "$SCRATCH/$slug.png" "docs/presets/$slug.png" "$PICTURE_WIDTH" <<'PY'
import sys
from PIL import Image
PALETTE_COLOURS = 128  # less than half the bytes, with no banding to see at this size
source, destination, width = sys.argv[1], sys.argv[2], int(sys.argv[3])
picture = Image.open(source)
small = picture.resize((width, round(picture.height * width / picture.width)), Image.LANCZOS)
small.convert("P", palette=Image.ADAPTIVE, colors=PALETTE_COLOURS).save(destination, optimize=True)
PY
    echo "docs/presets/$slug.png: $name"
done
