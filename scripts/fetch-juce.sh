#!/usr/bin/env bash
# Fetches the pinned JUCE 8 source from Debian's archive into a cache outside
# the build folder and prints the unpacked tree's path on stdout.
#
# A private apt configuration (its own sources list, lists and cache) asks for
# the source package only; the system's apt setup is never touched.  The mirror
# URI is read from the system's own apt sources, so no host name lives here.
set -euo pipefail

JUCE_DEB_VERSION="${JUCE_DEB_VERSION:-8.0.6+ds-2}"
JUCE_DEB_SUITE="${JUCE_DEB_SUITE:-trixie}"
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
TREE="$CACHE_ROOT/juce-$JUCE_DEB_VERSION"

fail() {
    echo "fetch-juce: $1. Point the build at a JUCE 8 tree instead: export JUCE_DIR=/path/to/JUCE (or cmake -DVORTELLINE_JUCE_DIR=/path/to/JUCE)." >&2
    exit 1
}

if [ -f "$TREE/CMakeLists.txt" ] && [ -d "$TREE/modules/juce_core" ]; then
    echo "$TREE"
    exit 0
fi

command -v apt-get >/dev/null || fail "apt-get is not available on this machine"
command -v dpkg-source >/dev/null || fail "dpkg-source is missing (install dpkg-dev)"

# shellcheck source=lib/debian-mirror.sh
source "$(dirname "$0")/lib/debian-mirror.sh"

URI=$(debian_mirror_uri)
[ -n "$URI" ] || fail "no Debian mirror found in the system's apt sources"

WORK="$CACHE_ROOT/apt"
mkdir -p "$WORK/lists/partial" "$WORK/cache/archives/partial" "$WORK/etc/preferences.d" "$CACHE_ROOT/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $URI $JUCE_DEB_SUITE main" > "$WORK/etc/sources.list"

APT_OPTS=(
    -o "Dir::Etc::SourceList=$WORK/etc/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::Etc::PreferencesParts=$WORK/etc/preferences.d"
    -o "Dir::State::Lists=$WORK/lists"
    -o "Dir::Cache=$WORK/cache"
    -o "APT::Sandbox::User=root"
    -o "Acquire::Retries=3"
)

apt-get "${APT_OPTS[@]}" -q update >"$WORK/update.log" 2>&1 \
    || fail "could not read the $JUCE_DEB_SUITE source index (see $WORK/update.log)"

(cd "$CACHE_ROOT/download" && apt-get "${APT_OPTS[@]}" -q source --download-only "juce=$JUCE_DEB_VERSION") \
    >"$WORK/source.log" 2>&1 \
    || fail "could not download the juce $JUCE_DEB_VERSION source package (see $WORK/source.log)"

DSC=$(ls "$CACHE_ROOT/download"/juce_"${JUCE_DEB_VERSION#*:}".dsc 2>/dev/null | head -n 1)
[ -n "$DSC" ] || fail "the juce $JUCE_DEB_VERSION source description is missing after download"

rm -rf "$TREE.partial"
dpkg-source --require-strong-checksums -x "$DSC" "$TREE.partial" >"$WORK/unpack.log" 2>&1 \
    || fail "unpacking or patching the juce source failed (see $WORK/unpack.log)"
mv "$TREE.partial" "$TREE"
# dpkg-source leaves a copy of the upstream tarball beside the tree.
rm -f "$CACHE_ROOT"/juce_*.orig.tar.*
echo "$TREE"
