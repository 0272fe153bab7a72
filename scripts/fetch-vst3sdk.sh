#!/usr/bin/env bash
# Fetches the VST3 SDK sources that Steinberg's plug-in validator is built
# from (the base, pluginterfaces and public.sdk parts of Debian's vst3sdk
# source package) into a cache outside the build folder, and prints the
# tree's path on stdout.
#
# The version is pinned (VST3SDK_DEB_VERSION). Debian's current stable
# release can replace a version with an update; when the pinned one is no
# longer served, the version the suite serves now is taken instead, with one
# line on stderr saying so (lib/pinned-version.sh). A private apt
# configuration is used, and the mirror URI is read from the system's own
# apt sources.
set -euo pipefail

VST3SDK_DEB_VERSION="${VST3SDK_DEB_VERSION:-3.7.10.14+~4.13.3-4}"
VST3SDK_DEB_SUITE="${VST3SDK_DEB_SUITE:-trixie}"
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
PARTS=(base pluginterfaces public-sdk)

fail() {
    echo "fetch-vst3sdk: $1." >&2
    exit 1
}

tree_of() {
    echo "$CACHE_ROOT/vst3sdk-$1"
}

if [ -f "$(tree_of "$VST3SDK_DEB_VERSION")/.complete" ]; then
    tree_of "$VST3SDK_DEB_VERSION"
    exit 0
fi

command -v apt-get >/dev/null || fail "apt-get is not available on this machine"

# shellcheck source=lib/debian-mirror.sh
source "$(dirname "$0")/lib/debian-mirror.sh"
# shellcheck source=lib/pinned-version.sh
source "$(dirname "$0")/lib/pinned-version.sh"
URI=$(debian_mirror_uri)
[ -n "$URI" ] || fail "no Debian mirror found in the system's apt sources"

WORK="$CACHE_ROOT/apt-vst3sdk"
private_apt_setup "$WORK" "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $URI $VST3SDK_DEB_SUITE main" \
    || fail "could not read the $VST3SDK_DEB_SUITE source index (see $WORK/update.log)"

# Only the validator is built from it, with no patches of the project's,
# so any version the suite serves may stand in.
resolve_pinned_version fetch-vst3sdk source vst3sdk "$VST3SDK_DEB_VERSION" "$VST3SDK_DEB_SUITE" VST3SDK_DEB_VERSION any \
    || fail "$PINNED_VERSION_PROBLEM"
version="$PINNED_VERSION"

TREE=$(tree_of "$version")
if [ -f "$TREE/.complete" ]; then
    echo "$TREE"
    exit 0
fi

DOWNLOAD="$CACHE_ROOT/download-vst3sdk"
rm -rf "$DOWNLOAD" "$TREE.partial"
mkdir -p "$DOWNLOAD" "$TREE.partial"
# Only the tarballs: apt checks each against the signed source index.
(cd "$DOWNLOAD" && apt-get "${PRIVATE_APT_OPTIONS[@]}" -q source --download-only --tar-only "vst3sdk=$version") \
    >"$WORK/source.log" 2>&1 \
    || fail "could not download the vst3sdk $version source tarballs (see $WORK/source.log)"

upstream_version="${version%-*}"
upstream_version="${upstream_version#*:}"
for part in "${PARTS[@]}"; do
    tarball="$DOWNLOAD/vst3sdk_$upstream_version.orig-$part.tar.gz"
    [ -f "$tarball" ] || fail "the vst3sdk $version source has no $part part ($tarball)"
    folder="$TREE.partial/${part/public-sdk/public.sdk}"
    mkdir -p "$folder"
    tar -xzf "$tarball" -C "$folder" --strip-components=1 || fail "unpacking $tarball failed"
done

rm -rf "$TREE" "$DOWNLOAD"
mv "$TREE.partial" "$TREE"
touch "$TREE/.complete"
echo "$TREE"
