#!/usr/bin/env bash
# Fetches the pinned JUCE 8 source from Debian's archive into a cache outside
# the build folder, applies the project's own patches (cmake/juce-patches, in
# the order of its series file, as Debian applies its own), and prints the
# tree's path on stdout. A tree patched with another patch set is unpacked anew.
#
# A private apt configuration (its own sources list, lists and cache) asks for
# the source package only; the system's apt setup is never touched.  The mirror
# URI is read from the system's own apt sources, so no host name lives here.
set -euo pipefail

JUCE_DEB_VERSION="${JUCE_DEB_VERSION:-8.0.6+ds-2}"
JUCE_DEB_SUITE="${JUCE_DEB_SUITE:-trixie}"
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
TREE="$CACHE_ROOT/juce-$JUCE_DEB_VERSION"
PATCH_DIR="$(cd "$(dirname "$0")/../cmake/juce-patches" && pwd)"
PATCH_STAMP="$TREE/.vortelline-patches"
PATCH_SET_ID=$(cd "$PATCH_DIR" && cat series $(cat series) | sha256sum | cut -d' ' -f1)

fail() {
    echo "fetch-juce: $1. Point the build at a JUCE 8 tree instead: export JUCE_DIR=/path/to/JUCE (or cmake -DVORTELLINE_JUCE_DIR=/path/to/JUCE)." >&2
    exit 1
}

if [ -f "$TREE/CMakeLists.txt" ] && [ "$(cat "$PATCH_STAMP" 2>/dev/null)" = "$PATCH_SET_ID" ]; then
    echo "$TREE"
    exit 0
fi

command -v dpkg-source >/dev/null || fail "dpkg-source is missing (install dpkg-dev)"
command -v patch >/dev/null || fail "patch is missing (install patch)"

# shellcheck source=lib/debian-mirror.sh
source "$(dirname "$0")/lib/debian-mirror.sh"

WORK="$CACHE_ROOT/apt"
mkdir -p "$WORK" "$CACHE_ROOT/download"

download_source() {
    command -v apt-get >/dev/null || fail "apt-get is not available on this machine"
    URI=$(debian_mirror_uri)
    [ -n "$URI" ] || fail "no Debian mirror found in the system's apt sources"

    private_apt_setup "$WORK" \
        "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $URI $JUCE_DEB_SUITE main" \
        || fail "could not read the $JUCE_DEB_SUITE source index (see $WORK/update.log)"

    (cd "$CACHE_ROOT/download" && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q source --download-only "juce=$JUCE_DEB_VERSION") \
        >"$WORK/source.log" 2>&1 \
        || fail "could not download the juce $JUCE_DEB_VERSION source package (see $WORK/source.log)"
}

DSC="$CACHE_ROOT/download/juce_${JUCE_DEB_VERSION#*:}.dsc"
[ -f "$DSC" ] || download_source
[ -f "$DSC" ] || fail "the juce $JUCE_DEB_VERSION source description is missing after download"

rm -rf "$TREE.partial"
dpkg-source --require-strong-checksums -x "$DSC" "$TREE.partial" >"$WORK/unpack.log" 2>&1 \
    || fail "unpacking or patching the juce source failed (see $WORK/unpack.log)"
while read -r patch_name; do
    patch -d "$TREE.partial" -p1 --batch --forward --silent < "$PATCH_DIR/$patch_name" >>"$WORK/unpack.log" 2>&1 \
        || fail "applying cmake/juce-patches/$patch_name failed (see $WORK/unpack.log)"
done < "$PATCH_DIR/series"
echo "$PATCH_SET_ID" > "$TREE.partial/.vortelline-patches"
rm -rf "$TREE"
mv "$TREE.partial" "$TREE"
# dpkg-source leaves a copy of the upstream tarball beside the tree.
rm -f "$CACHE_ROOT"/juce_*.orig.tar.*
echo "$TREE"
