#!/usr/bin/env bash
# Redraws the editor's pictures in resources/ from resources/artwork/make_artwork.py.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(python3 python3-pil python3-numpy fonts-urw-base35)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

/usr/bin/python3 resources/artwork/make_artwork.py
file resources/*.png
