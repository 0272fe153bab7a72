#!/usr/bin/env bash
# Fetches the pinned JUCE 8 source from Debian's archive into a cache outside
# the build folder, applies the project's own patches (cmake/juce-patches, in
# the order of its series file, as Debian applies its own), and prints the
# tree's path on stdout. A tree patched with another patch set is unpacked anew.
#
# The version is pinned (JUCE_DEB_VERSION). When the suite no longer serves
# it, another Debian revision of the same JUCE release stands in, with one
# line on stderr saying so (lib/pinned-version.sh); another JUCE release is
# never taken on its own, as the patches are written against this one.
#
# A private apt configuration (its own sources list, lists and cache) asks for
# the source package only; the system's apt setup is never touched.  The mirror
# URI is read from the system's own apt sources, so no host name lives here.
set -euo pipefail

JUCE_DEB_VERSION="${JUCE_DEB_VERSION:-8.0.6+ds-2}"
JUCE_DEB_SUITE="${JUCE_DEB_SUITE:-trixie}"
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
PATCH_DIR="$(cd "$(dirname "$0")/../cmake/juce-patches" && pwd)"
PATCH_STAMP_NAME=.vortelline-patches
PATCH_SET_ID=$(cd "$PATCH_DIR" && cat series $(cat series) | sha256sum | cut -d' ' -f1)
WORK="$CACHE_ROOT/apt"
DOWNLOAD="$CACHE_ROOT/download"

fail() {
    echo "fetch-juce: $1. Point the build at a JUCE 8 tree instead: export JUCE_DIR=/path/to/JUCE (or cmake -DVORTELLINE_JUCE_DIR=/path/to/JUCE)." >&2
    exit 1
}

tree_of() {
    echo "$CACHE_ROOT/juce-$1"
}

dsc_of() {
    echo "$DOWNLOAD/juce_${1#*:}.dsc"
}

# Prints the tree of JUCE version $1 and ends the script when it is there,
# patched with today's patch set.
print_if_patched() {
    local tree
    tree=$(tree_of "$1")
    if [ -f "$tree/CMakeLists.txt" ] && [ "$(cat "$tree/$PATCH_STAMP_NAME" 2>/dev/null)" = "$PATCH_SET_ID" ]; then
        echo "$tree"
        exit 0
    fi
}

# Reads the suite's source index and sets VERSION to the pinned version or
# the revision of the same JUCE release that stands in for it.
resolve_version() {
    command -v apt-get >/dev/null || fail "apt-get is not available on this machine"
    local uri
    uri=$(debian_mirror_uri)
    [ -n "$uri" ] || fail "no Debian mirror found in the system's apt sources"

    private_apt_setup "$WORK" \
        "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $JUCE_DEB_SUITE main" \
        || fail "could not read the $JUCE_DEB_SUITE source index (see $WORK/update.log)"
    resolve_pinned_version fetch-juce source juce "$JUCE_DEB_VERSION" "$JUCE_DEB_SUITE" JUCE_DEB_VERSION same-upstream \
        || fail "$PINNED_VERSION_PROBLEM, and update cmake/juce-patches for it"
    VERSION="$PINNED_VERSION"
}

download_source() {
    (cd "$DOWNLOAD" && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q source --download-only "juce=$VERSION") \
        >"$WORK/source.log" 2>&1 \
        || fail "could not download the juce $VERSION source package (see $WORK/source.log)"
}

# Unpacks the downloaded source of VERSION into TREE.partial with Debian's
# patches and then the project's.
unpack_and_patch() {
    rm -rf "$TREE.partial"
    dpkg-source --require-strong-checksums -x "$(dsc_of "$VERSION")" "$TREE.partial" >"$WORK/unpack.log" 2>&1 \
        || fail "unpacking or patching the juce $VERSION source failed (see $WORK/unpack.log)"
    local patch_name
    while read -r patch_name; do
        patch -d "$TREE.partial" -p1 --batch --forward --silent < "$PATCH_DIR/$patch_name" >>"$WORK/unpack.log" 2>&1 \
            || fail "applying cmake/juce-patches/$patch_name to juce $VERSION failed (see $WORK/unpack.log): update that patch for juce $VERSION, or set JUCE_DEB_VERSION to a version it applies to"
    done < "$PATCH_DIR/series"
    echo "$PATCH_SET_ID" > "$TREE.partial/$PATCH_STAMP_NAME"
}

print_if_patched "$JUCE_DEB_VERSION"

command -v dpkg-source >/dev/null || fail "dpkg-source is missing (install dpkg-dev)"
command -v patch >/dev/null || fail "patch is missing (install patch)"

# shellcheck source=lib/debian-mirror.sh
source "$(dirname "$0")/lib/debian-mirror.sh"
# shellcheck source=lib/pinned-version.sh
source "$(dirname "$0")/lib/pinned-version.sh"
mkdir -p "$WORK" "$DOWNLOAD"

# A source downloaded before is unpacked again without asking the archive.
VERSION="$JUCE_DEB_VERSION"
if [ ! -f "$(dsc_of "$VERSION")" ]; then
    resolve_version
    print_if_patched "$VERSION"
fi
[ -f "$(dsc_of "$VERSION")" ] || download_source
[ -f "$(dsc_of "$VERSION")" ] || fail "the juce $VERSION source description is missing after download"

TREE=$(tree_of "$VERSION")
unpack_and_patch
rm -rf "$TREE"
mv "$TREE.partial" "$TREE"
# dpkg-source leaves a copy of the upstream tarball beside the tree.
rm -f "$CACHE_ROOT"/juce_*.orig.tar.*
echo "$TREE"
