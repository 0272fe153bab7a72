#!/usr/bin/env bash
# Prepares what the Windows x64 cross build needs beyond Debian's MinGW-w64
# compiler, in a cache outside the build folder, and prints its path on stdout:
#  - the MinGW-w64 12 headers and import libraries from trixie, Debian's
#    current stable release (those of bookworm, the previous release, which
#    the build machine runs, have no Direct2D 1.2/1.3 and too little UI
#    Automation for JUCE 8), unpacked from the architecture-independent .deb
#    files;
#  - libpng and libjpeg-turbo, built static from Debian's own source packages
#    with the cross compiler (Debian's JUCE tree leaves out its bundled copies);
#  - zlib's headers and static library from libz-mingw-w64-dev.
#
# Each version is pinned (MINGW_DEB_VERSION, PNG_DEB_VERSION,
# JPEG_DEB_VERSION). When a suite no longer serves one, the version it serves
# now stands in, with one line on stderr saying so (lib/pinned-version.sh);
# for MinGW-w64 only another Debian revision of the same release, as the
# JUCE patches for MinGW are written against its headers. The folder is
# named after the MinGW-w64 version and its .complete file lists all three,
# so a tree built from other versions is built anew.
# A private apt configuration is used; the system's apt setup is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

MINGW_DEB_VERSION="${MINGW_DEB_VERSION:-12.0.0-5}"
MINGW_DEB_SUITE="${MINGW_DEB_SUITE:-trixie}"
IMAGE_LIBS_SUITE="${IMAGE_LIBS_SUITE:-bookworm}"
PNG_DEB_VERSION="${PNG_DEB_VERSION:-1.6.39-2+deb12u5}"
JPEG_DEB_VERSION="${JPEG_DEB_VERSION:-1:2.1.5-2}"
# The version of MinGW-w64 is looked up by its headers' package;
# mingw-w64-common comes from the same source with the same version.
MINGW_HEADERS_PACKAGE=mingw-w64-x86-64-dev
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
TRIPLET=x86_64-w64-mingw32
TOOLCHAIN="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake"
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
WORK="$CACHE_ROOT/apt-windows"
DOWNLOAD="$CACHE_ROOT/download-windows"

fail() {
    echo "fetch-windows-deps: $1." >&2
    exit 1
}

sysroot_of() {
    echo "$CACHE_ROOT/mingw-w64-$1-sysroot"
}

# What a sysroot is built from, given the MinGW-w64, libpng and libjpeg-turbo
# versions: the content of its .complete file.
versions_stamp() {
    printf 'mingw-w64=%s\nlibpng1.6=%s\nlibjpeg-turbo=%s\n' "$1" "$2" "$3"
}

# Prints the sysroot built from the versions given (as versions_stamp takes
# them) and ends the script when it is there.
print_if_built() {
    local sysroot
    sysroot=$(sysroot_of "$1")
    if [ "$(cat "$sysroot/.complete" 2>/dev/null)" = "$(versions_stamp "$@")" ]; then
        echo "$sysroot"
        exit 0
    fi
}

# Sets MINGW_VERSION, PNG_VERSION and JPEG_VERSION to the pinned versions or
# those that stand in for them.
resolve_versions() {
    resolve_pinned_version fetch-windows-deps binary "$MINGW_HEADERS_PACKAGE" "$MINGW_DEB_VERSION" "$MINGW_DEB_SUITE" \
        MINGW_DEB_VERSION same-upstream \
        || fail "$PINNED_VERSION_PROBLEM, after checking the MinGW patches in cmake/juce-patches against its headers"
    MINGW_VERSION="$PINNED_VERSION"
    resolve_pinned_version fetch-windows-deps source libpng1.6 "$PNG_DEB_VERSION" "$IMAGE_LIBS_SUITE" PNG_DEB_VERSION any \
        || fail "$PINNED_VERSION_PROBLEM"
    PNG_VERSION="$PINNED_VERSION"
    resolve_pinned_version fetch-windows-deps source libjpeg-turbo "$JPEG_DEB_VERSION" "$IMAGE_LIBS_SUITE" JPEG_DEB_VERSION any \
        || fail "$PINNED_VERSION_PROBLEM"
    JPEG_VERSION="$PINNED_VERSION"
}

print_if_built "$MINGW_DEB_VERSION" "$PNG_DEB_VERSION" "$JPEG_DEB_VERSION"

for tool in apt-get dpkg-source cmake ninja "$TRIPLET-g++-posix"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh windows installs it)"
done
[ -f "/usr/$TRIPLET/lib/libz.a" ] || fail "libz-mingw-w64-dev is missing (scripts/install-deps.sh windows installs it)"

# shellcheck source=lib/debian-mirror.sh
source scripts/lib/debian-mirror.sh
# shellcheck source=lib/pinned-version.sh
source scripts/lib/pinned-version.sh
URI=$(debian_mirror_uri)
[ -n "$URI" ] || fail "no Debian mirror found in the system's apt sources"

private_apt_setup "$WORK" \
    "deb [signed-by=$KEYRING] $URI $MINGW_DEB_SUITE main" \
    "deb-src [signed-by=$KEYRING] $URI $IMAGE_LIBS_SUITE main" \
    || fail "could not read the package indexes (see $WORK/update.log)"
resolve_versions
print_if_built "$MINGW_VERSION" "$PNG_VERSION" "$JPEG_VERSION"

SYSROOT=$(sysroot_of "$MINGW_VERSION")
rm -rf "$DOWNLOAD" "$SYSROOT.partial"
mkdir -p "$DOWNLOAD" "$SYSROOT.partial"
(cd "$DOWNLOAD" && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q download \
    "mingw-w64-common=$MINGW_VERSION" "$MINGW_HEADERS_PACKAGE=$MINGW_VERSION" \
    && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q source --download-only "libpng1.6=$PNG_VERSION" "libjpeg-turbo=$JPEG_VERSION") \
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

versions_stamp "$MINGW_VERSION" "$PNG_VERSION" "$JPEG_VERSION" > "$SYSROOT.partial/.complete"
rm -rf "$SYSROOT" "$DOWNLOAD"
mv "$SYSROOT.partial" "$SYSROOT"
echo "$SYSROOT"
