#!/usr/bin/env bash
# Redraws the editor's pictures in resources/ from resources/artwork/make_artwork.py.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh artwork

/usr/bin/python3 resources/artwork/make_artwork.py
file resources/*.png
