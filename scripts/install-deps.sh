#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vortelline needs,
# skipping the ones already there. Usage: install-deps.sh [build|test|artwork]
set -euo pipefail

BUILD_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config dpkg-dev
    libjpeg-dev libpng-dev zlib1g-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev libasound2-dev libflac-dev
)
TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev
)

ARTWORK_PACKAGES=(
    python3 python3-pil python3-numpy fonts-urw-base35 file
)

case "${1:-build}" in
    test) packages=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    artwork) packages=("${ARTWORK_PACKAGES[@]}") ;;
    *) packages=("${BUILD_PACKAGES[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
