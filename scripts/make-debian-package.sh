#!/usr/bin/env bash
# Packs a Linux Release build as a Debian package, DIST_DIR/vortelline_<version>-1_<arch>.deb
# (amd64 or arm64, for the target the build was made for):
#   /usr/lib/vst3/Vortelline.vst3               the plug-in, for every VST3 host
#   /usr/share/vst3/presets/Qev/Vortelline      its factory presets
#   /usr/lib/clap/Vortelline.clap               the plug-in, for every CLAP host
#   /usr/lib/lv2/Vortelline.lv2                 the plug-in with its presets, for every LV2 host
#   /usr/bin/vortelline                         the standalone application
#   /usr/bin/vortelline-render, vortelline-info the tools
#   /usr/share/applications, icons, man         the menu entry, icons and manual pages
#   /usr/share/doc/vortelline                   copyright and changelogs
# The runtime dependencies are computed from the binaries by dpkg-shlibdeps,
# and the package is put together by dpkg-gencontrol and dpkg-deb from the
# control file in packaging/debian, as debhelper would from a source tree;
# for arm64 they read the arm64 libraries that multiarch installs beside the
# machine's own (scripts/install-deps.sh arm64).
# Usage: make-debian-package.sh DIST_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: make-debian-package.sh DIST_DIR" >&2; exit 2; }
# A relative DIST_DIR names a folder under the caller's working folder, as
# for the other make-*.sh scripts.
mkdir -p "$1"
DIST_DIR=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
PACKAGE=vortelline
REVISION=1

# shellcheck source=lib/release-files.sh
source scripts/lib/release-files.sh
release_check_linux_build
VERSION=$(release_version)
PACKAGE_FILE="${PACKAGE}_${VERSION}-${REVISION}_${RELEASE_DEBIAN_ARCH}.deb"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ROOT="$WORK/debian/$PACKAGE"
DOC="$ROOT/usr/share/doc/$PACKAGE"

install_tree() {
    mkdir -p "$ROOT/usr/lib/vst3" "$ROOT/usr/lib/clap" "$ROOT/usr/lib/lv2" "$ROOT/usr/share/vst3/presets/Qev/Vortelline" \
        "$ROOT/usr/bin" "$ROOT/usr/share/applications" "$ROOT/usr/share/man/man1" "$DOC"
    cp -R "$(release_bundle)" "$ROOT/usr/lib/vst3/"
    install -m 644 "$(release_clap)" "$ROOT/usr/lib/clap/"
    cp -R "$(release_lv2_bundle)" "$ROOT/usr/lib/lv2/"
    install -m 644 "$(release_preset_dir)"/*.vstpreset "$ROOT/usr/share/vst3/presets/Qev/Vortelline/"
    install -m 755 "$(release_standalone)" "$ROOT/usr/bin/vortelline"
    install -m 755 "$(release_tool vortelline-render)" "$(release_tool vortelline-info)" "$ROOT/usr/bin/"
    release_desktop_entry vortelline | sed 's|^Exec="vortelline"|Exec=vortelline|' \
        > "$ROOT/usr/share/applications/$RELEASE_DESKTOP_FILE"
    cp -R "$(release_icon_dir)" "$ROOT/usr/share/"
    release_write_man_pages "$ROOT/usr/share/man/man1"
    install -D -m 644 packaging/debian/lintian-overrides "$ROOT/usr/share/lintian/overrides/$PACKAGE"
    gzip -9n "$ROOT"/usr/share/man/man1/*.1
}

# As dh_strip and dh_fixperms would: no debugging symbols or notes in the
# shipped binaries, and no write bits beyond the owner's.
strip_and_fix_permissions() {
    local file
    while IFS= read -r file; do
        "${RELEASE_BINUTILS_PREFIX}strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
    done < <(release_elf_files "$ROOT")
    find "$ROOT" -type d -exec chmod 755 {} +
    find "$ROOT" -type f -exec chmod go-w {} +
    find "$ROOT/usr/lib/vst3" "$ROOT/usr/lib/clap" "$ROOT/usr/lib/lv2" -type f -exec chmod 644 {} +
}

write_documentation() {
    write_copyright > "$DOC/copyright"
    gzip -9nc CHANGELOG.md > "$DOC/changelog.gz"
    write_debian_changelog | gzip -9n > "$DOC/changelog.Debian.gz"
}

# The project's licence text follows its one-line summary in LICENSE; the
# copyright format wants it indented, with "." for empty lines.
write_copyright() {
    cat packaging/debian/copyright.in
    sed -n '/GNU AFFERO GENERAL PUBLIC LICENSE/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
}

write_debian_changelog() {
    cat <<CHANGELOG
$PACKAGE ($VERSION-$REVISION) unstable; urgency=medium

  * Vortelline $VERSION; what changed is in /usr/share/doc/$PACKAGE/changelog.gz.

 -- $(sed -n 's/^Maintainer: //p' packaging/debian/control)  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGELOG
}

build_package() {
    cp packaging/debian/control "$WORK/debian/control"
    write_debian_changelog > "$WORK/debian/changelog"
    # dpkg's tools know a package's tree by its DEBIAN folder.
    mkdir -p "$ROOT/DEBIAN"
    (
        cd "$WORK"
        # dpkg's tools take the package's architecture, and the libraries and
        # binutils to read its binaries with, from these.
        eval "$(dpkg-architecture --host-arch "$RELEASE_DEBIAN_ARCH" --print-set 2>/dev/null)"
        local binaries
        mapfile -t binaries < <(find "debian/$PACKAGE" -type f \( -path '*/usr/bin/*' -o -name '*.so' -o -name '*.clap' \) | sort)
        dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}"
        dpkg-gencontrol -p"$PACKAGE" -P"debian/$PACKAGE" -Tdebian/substvars
        (cd "debian/$PACKAGE" && find usr -type f -print0 | sort -z | xargs -0 md5sum > DEBIAN/md5sums)
        chmod 644 "debian/$PACKAGE/DEBIAN/md5sums"
    )
    dpkg-deb --root-owner-group -Zxz --build "$ROOT" "$DIST_DIR/$PACKAGE_FILE" >/dev/null
}

install_tree
strip_and_fix_permissions
write_documentation
build_package
echo "$DIST_DIR/$PACKAGE_FILE"
