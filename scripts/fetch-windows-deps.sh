#!/usr/bin/env bash
# Prepares what the Windows x64 cross build needs beyond Debian's MinGW-w64
# compiler, in a cache outside the build folder, and prints its path on stdout:
#  - the MinGW-w64 12 headers and import libraries from Debian's next release
#    (this release's have no Direct2D 1.2/1.3 and too little UI Automation for
#    JUCE 8), unpacked from the architecture-independent .deb files;
#  - libpng and libjpeg-turbo, built static from Debian's own source packages
#    with the cross compiler (Debian's JUCE tree leaves out its bundled copies);
#  - zlib's headers and static library from libz-mingw-w64-dev.
# A private apt configuration is used; the system's apt setup is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

MINGW_DEB_VERSION="${MINGW_DEB_VERSION:-12.0.0-5}"
MINGW_DEB_SUITE="${MINGW_DEB_SUITE:-trixie}"
IMAGE_LIBS_SUITE="${IMAGE_LIBS_SUITE:-bookworm}"
PNG_SOURCE="libpng1.6=1.6.39-2+deb12u5"
JPEG_SOURCE="libjpeg-turbo=1:2.1.5-2"
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
SYSROOT="$CACHE_ROOT/mingw-w64-$MINGW_DEB_VERSION-sysroot"
TRIPLET=x86_64-w64-mingw32
TOOLCHAIN="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake"

fail() {
    echo "fetch-windows-deps: $1." >&2
    exit 1
}

if [ -f "$SYSROOT/.complete" ]; then
    echo "$SYSROOT"
    exit 0
fi

for tool in apt-get dpkg-source cmake ninja "$TRIPLET-g++-posix"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh windows installs it)"
done
[ -f "/usr/$TRIPLET/lib/libz.a" ] || fail "libz-mingw-w64-dev is missing (scripts/install-deps.sh windows installs it)"

# shellcheck source=lib/debian-mirror.sh
source scripts/lib/debian-mirror.sh
URI=$(debian_mirror_uri)
[ -n "$URI" ] || fail "no Debian mirror found in the system's apt sources"

KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
WORK="$CACHE_ROOT/apt-windows"
DOWNLOAD="$CACHE_ROOT/download-windows"
rm -rf "$DOWNLOAD" "$SYSROOT.partial"
mkdir -p "$DOWNLOAD" "$SYSROOT.partial"

private_apt_setup "$WORK" \
    "deb [signed-by=$KEYRING] $URI $MINGW_DEB_SUITE main" \
    "deb-src [signed-by=$KEYRING] $URI $IMAGE_LIBS_SUITE main" \
    || fail "could not read the package indexes (see $WORK/update.log)"

(cd "$DOWNLOAD" && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q download \
    "mingw-w64-common=$MINGW_DEB_VERSION" "mingw-w64-x86-64-dev=$MINGW_DEB_VERSION" \
    && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q source --download-only "$PNG_SOURCE" "$JPEG_SOURCE") \
    >"$WORK/download.log" 2>&1 \
    || fail "could not download the packages (see $WORK/download.log)"

# The headers in x86_64-w64-mingw32/include are relative links into
# share/mingw-w64, so both keep their places under the sysroot.
for deb in "$DOWNLOAD"/*.deb; do
    dpkg -x "$deb" "$DOWNLOAD/unpacked"
done
mv "$DOWNLOAD/unpacked/usr/$TRIPLET" "$DOWNLOAD/unpacked/usr/share" "$SYSROOT.partial/"

mkdir -p "$SYSROOT.partial/include" "$SYSROOT.partial/lib"
cp "/usr/$TRIPLET/include/zlib.h" "/usr/$TRIPLET/include/zconf.h" "$SYSROOT.partial/include/"
cp "/usr/$TRIPLET/lib/libz.a" "$SYSROOT.partial/lib/"

build_static_library() {
    local dsc="$1" name="$2"
    shift 2
    local source="$DOWNLOAD/$name-source"
    dpkg-source -x "$dsc" "$source" >"$WORK/unpack-$name.log" 2>&1 \
        || fail "unpacking $name failed (see $WORK/unpack-$name.log)"
    {
        cmake -S "$source" -B "$DOWNLOAD/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DVORTELLINE_MINGW_SYSROOT="$SYSROOT.partial" \
            -DCMAKE_INSTALL_PREFIX="$SYSROOT.partial" "$@" \
            && cmake --build "$DOWNLOAD/$name-build" \
            && cmake --install "$DOWNLOAD/$name-build"
    } >"$WORK/build-$name.log" 2>&1 || fail "building $name for Windows failed (see $WORK/build-$name.log)"
}

build_static_library "$(ls "$DOWNLOAD"/libpng1.6_*.dsc)" libpng \
    -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_STATIC=ON \
    -DZLIB_INCLUDE_DIR="$SYSROOT.partial/include" -DZLIB_LIBRARY="$SYSROOT.partial/lib/libz.a"
build_static_library "$(ls "$DOWNLOAD"/libjpeg-turbo_*.dsc)" libjpeg \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE's JPEG reader asks for libjpeg's internal declarations, which Debian's
# libjpeg-dev installs too.
cp "$DOWNLOAD/libjpeg-source/jpegint.h" "$SYSROOT.partial/include/"

rm -rf "$SYSROOT" "$DOWNLOAD"
mv "$SYSROOT.partial" "$SYSROOT"
touch "$SYSROOT/.complete"
echo "$SYSROOT"
