#!/usr/bin/env bash
# Packs the Linux Release build into DIST_DIR/Vortelline-<version>-linux-<arch>.tar.gz
# (x64 or arm64, for the target the build was made for):
# the VST3 bundle, its factory presets, the CLAP plug-in, the LV2 bundle, the
# application and the two tools, icons, manual pages, the menu entry for the
# installer to finish, install.sh and an INSTALL text that names the oldest
# glibc and libstdc++ the packed files need. The same commit and build give
# the same bytes.
# Usage: make-linux-tarball.sh DIST_DIR
# VORTELLINE_BUILD_DIR names the build folder (default build); SOURCE_DATE_EPOCH,
# when set, is the time stamped on every entry instead of the last commit's.
set -euo pipefail

PROGRAM=make-linux-tarball
APP_PLACEHOLDER=@VORTELLINE_APP@
TOOL_NAMES=(vortelline-render vortelline-info)
INSTALL_TEXT_WIDTH=70
# The runtime libraries of glibc and GCC, whose versions INSTALL states
# apart from the other libraries the files link to.
RUNTIME_LIBRARY_PATTERN='^(libc|libm|libdl|libpthread|librt|libstdc\+\+|libgcc_s)\.so|^ld-linux'

# Releases with the glibc and the libstdc++ (by the GCC major version it
# comes from) they ship, oldest first within each family: the first one that
# meets both floors stands for itself "or later". A fourth field names the
# only target a release is made for.
DISTRIBUTION_RUNTIMES=(
    "Debian 10|2.28|8"
    "Debian 11|2.31|10"
    "Debian 12|2.36|12"
    "Debian 13|2.41|14"
    "Raspberry Pi OS 12 (bookworm)|2.36|12|arm64"
    "Ubuntu 20.04|2.31|10"
    "Ubuntu 22.04|2.35|12"
    "Ubuntu 24.04|2.39|14"
    "Fedora 36|2.35|12"
    "Fedora 37|2.36|12"
    "Fedora 38|2.37|13"
    "Fedora 39|2.38|13"
    "Fedora 40|2.39|14"
    "Fedora 41|2.40|14"
    "Red Hat Enterprise Linux 8 (and AlmaLinux, Rocky Linux 8)|2.28|8"
    "Red Hat Enterprise Linux 9 (and AlmaLinux, Rocky Linux 9)|2.34|11"
)

# The first GCC major version whose libstdc++ defines each symbol version.
# One that came with a GCC point release maps to the next major version, so
# that every release of the named one has it.
LIBSTDCXX_VERSION_GCC=(
    "GLIBCXX_3.4.25|8"
    "GLIBCXX_3.4.26|9"
    "GLIBCXX_3.4.28|10"
    "GLIBCXX_3.4.29|11"
    "GLIBCXX_3.4.30|12"
    "GLIBCXX_3.4.31|13"
    "GLIBCXX_3.4.33|14"
    "CXXABI_1.3.11|7"
    "CXXABI_1.3.12|9"
    "CXXABI_1.3.13|11"
)

fail() {
    echo "$PROGRAM: $1" >&2
    exit 1
}

# The symbol versions the ELF files under $1 require from their libraries.
required_symbol_versions() {
    local file
    while IFS= read -r file; do
        "${RELEASE_BINUTILS_PREFIX}objdump" -p "$file" | sed -n '/^Version References:/,/^$/p' | awk '/0x/ { print $NF }'
    done < <(release_elf_files "$1")
}

# What each ELF file under $1 links to beyond glibc and GCC's runtime, as
# indented lines "name: library, library", wrapped to fit INSTALL.
libraries_by_file() {
    local file label libraries
    while IFS= read -r file; do
        case "$file" in
            */bin/*) label=${file##*/} ;;
            *.vst3/*) label="the VST3 plug-in" ;;
            *.clap) label="the CLAP plug-in" ;;
            *.lv2/*) label="the LV2 plug-in" ;;
            *) label=${file#"$1"/} ;;
        esac
        libraries=$("${RELEASE_BINUTILS_PREFIX}objdump" -p "$file" | awk '$1 == "NEEDED" { print $2 }' \
                    | { grep -Ev "$RUNTIME_LIBRARY_PATTERN" || true; } | LC_ALL=C sort | paste -sd, - | sed 's/,/, /g')
        printf '%s: %s\n' "$label" "${libraries:-nothing else}" | fold -s -w "$INSTALL_TEXT_WIDTH" \
            | sed -e 's/ *$//' -e '1s/^/    /' -e '2,$s/^/      /'
    done < <(release_elf_files "$1")
}

# The highest of the versions named PREFIX_x.y in the list on stdin.
highest_version() {
    grep -E "^$1_[0-9.]+$" | sort -V | tail -n 1
}

# The oldest GCC major version whose libstdc++ has the symbol version $1.
gcc_major_for() {
    local prefix=${1%%_*} entry known
    for entry in "${LIBSTDCXX_VERSION_GCC[@]}"; do
        known=${entry%|*}
        if [ "${known%%_*}" = "$prefix" ] \
           && [ "$(printf '%s\n%s\n' "$1" "$known" | sort -V | tail -n 1)" = "$known" ]; then
            echo "${entry#*|}"
            return
        fi
    done
    fail "no GCC release is known to have $1; add it to LIBSTDCXX_VERSION_GCC in scripts/make-linux-tarball.sh"
}

version_at_least() {
    [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | head -n 1)" = "$2" ]
}

# The distribution releases that have glibc $1 and libstdc++ of GCC $2 or
# later, as "Debian 12 or later, ...".
distributions_covered() {
    local glibc=$1 gcc=$2 entry name entry_glibc entry_gcc only_for family covered=() families=" "
    for entry in "${DISTRIBUTION_RUNTIMES[@]}"; do
        IFS='|' read -r name entry_glibc entry_gcc only_for <<< "$entry"
        family=${name%% *}
        if [ -n "$only_for" ] && [ "$only_for" != "$RELEASE_DEBIAN_ARCH" ]; then
            continue
        fi
        if [[ $families != *" $family "* ]] && version_at_least "$entry_glibc" "$glibc" \
           && [ "$entry_gcc" -ge "$gcc" ]; then
            covered+=("$name or later")
            families+="$family "
        fi
    done
    [ ${#covered[@]} -gt 0 ] \
        || fail "no release in DISTRIBUTION_RUNTIMES has glibc $glibc and GCC $gcc; add newer ones to scripts/make-linux-tarball.sh"
    local joined
    joined=$(printf '%s, ' "${covered[@]}")
    echo "${joined%, }"
}

stage_release_files() {
    local root=$1 icon tool page elf_files
    mkdir -p "$root/presets" "$root/bin" "$root/share/applications" "$root/share/man/man1"
    cp -R "$(release_bundle)" "$(release_lv2_bundle)" "$root/"
    install -m 644 "$(release_preset_dir)"/*.vstpreset "$root/presets/"
    install -m 755 "$(release_clap)" "$root/Vortelline.clap"
    install -m 755 "$(release_standalone)" "$root/bin/vortelline"
    for tool in "${TOOL_NAMES[@]}"; do
        install -m 755 "$(release_tool "$tool")" "$root/bin/$tool"
    done
    # The plug-ins too, as in the Debian package: no host reads their symbol
    # tables, which are a fifth of their size.
    mapfile -t elf_files < <(release_elf_files "$root")
    "${RELEASE_BINUTILS_PREFIX}strip" --strip-unneeded "${elf_files[@]}"
    while IFS= read -r icon; do
        install -D -m 644 "$(release_icon_dir)/$icon" "$root/share/icons/$icon"
    done < <(cd "$(release_icon_dir)" && find hicolor -name "$RELEASE_ICON_NAME.png" | LC_ALL=C sort)
    release_write_man_pages "$STAGING/man"
    for page in "$STAGING"/man/*.1; do
        gzip -9n < "$page" > "$root/share/man/man1/${page##*/}.gz"
    done
    release_desktop_entry "$APP_PLACEHOLDER" > "$root/share/applications/$RELEASE_DESKTOP_FILE.in"
    grep -q "^Exec=\"$APP_PLACEHOLDER\"$" "$root/share/applications/$RELEASE_DESKTOP_FILE.in" \
        || fail "standalone/Vortelline.desktop.in gave no Exec line for install.sh to fill in"
    install -m 755 packaging/linux/install.sh "$root/install.sh"
    install -m 644 LICENSE "$root/LICENSE"
    install -m 644 resources/fonts/LICENSE "$root/LICENSE-DejaVu-Sans"
}

write_install_text() {
    local root=$1 glibc=$2 glibcxx=$3 cxxabi=$4 gcc=$5 distributions=$6 libraries=$7
    local preset_count title
    preset_count=$(find "$root/presets" -name '*.vstpreset' | wc -l)
    title="Vortelline $VERSION for Linux on $RELEASE_ARCH_WORDS"
    cat > "$root/INSTALL" <<EOF
$title
$(printf '%*s' "${#title}" '' | tr ' ' '=')

What is inside
  Vortelline.vst3/         the VST3 plug-in
  presets/                 its $preset_count factory presets
  Vortelline.clap          the CLAP plug-in
  Vortelline.lv2/          the LV2 plug-in, the same presets inside it
  bin/vortelline           the pedal as an application of its own, between
                           an audio interface's inputs and outputs
  bin/vortelline-render    renders audio files through the plug-in
  bin/vortelline-info      shows what a VST3 host sees of the plug-in
  share/                   the application's menu entry and icons, and the
                           manual pages of all three programs
  install.sh               puts all of it in place, or takes it out again
  LICENSE                  the licence (GNU Affero General Public License)
  LICENSE-DejaVu-Sans      the licence of the readouts' font, DejaVu Sans
                           Bold, which the programs carry inside them

Install, from inside this folder
  ./install.sh --user                for yourself only
  sudo ./install.sh --system         for every user of the computer
  ./install.sh --uninstall --user    takes out exactly what --user put in
                                     (sudo ./install.sh --uninstall --system
                                     for the other)
Presets you saved beside the factory ones stay where they are.

Where each thing goes
                 --user                          --system
  VST3 plug-in   ~/.vst3/Vortelline.vst3         /usr/local/lib/vst3/Vortelline.vst3
  its presets    ~/.vst3/presets/Qev/Vortelline  /usr/local/share/vst3/presets/Qev/Vortelline
  CLAP plug-in   ~/.clap/Vortelline.clap         /usr/local/lib/clap/Vortelline.clap
  LV2 plug-in    ~/.lv2/Vortelline.lv2           /usr/local/lib/lv2/Vortelline.lv2
  programs       ~/.local/bin                    /usr/local/bin
  menu entry     ~/.local/share/applications     /usr/local/share/applications
  icons          ~/.local/share/icons/hicolor    /usr/local/share/icons/hicolor
  manual pages   ~/.local/share/man/man1         /usr/local/share/man/man1
  list of files  ~/.local/share/vortelline       /usr/local/share/vortelline
For --user, ~/.local/share is \$XDG_DATA_HOME when that is set. VST3 hosts
find the VST3 plug-in and its presets in both places by themselves, CLAP
hosts the CLAP plug-in and LV2 hosts the LV2 plug-in.

What it runs on
$(echo "Linux on $RELEASE_ARCH_WORDS with glibc $glibc or later (symbol version GLIBC_$glibc) and libstdc++ \
from GCC $gcc or later ($glibcxx, $cxxabi), which these releases have: $distributions." \
  | fold -s -w "$INSTALL_TEXT_WIDTH" | sed -e 's/ *$//' -e 's/^/  /')
  Besides those, the programs load these libraries of the system, each from
  a package of its own; the number after .so has to match:
$libraries
  The application and the plug-ins' windows draw through X11 (XWayland on a
  Wayland desktop), whose libraries they load when a window opens.
  The application plays through ALSA, or through JACK where the JACK
  client library is installed (libjack.so.0, loaded when it starts): on
  Debian and Ubuntu libjack-jackd2-0, or pipewire-jack for PipeWire's JACK
  layer (run it as pw-jack vortelline); on Fedora jack-audio-connection-kit
  or pipewire-jack-audio-connection-kit.
EOF
}

main() {
    [ $# -eq 1 ] || { echo "usage: make-linux-tarball.sh DIST_DIR" >&2; exit 2; }
    mkdir -p "$1" || fail "cannot create the folder $1"
    DIST_DIR=$(cd "$1" && pwd)
    cd "$(dirname "$0")/.."
    # release-files.sh reads it.
    export BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
    # shellcheck source=lib/release-files.sh
    source scripts/lib/release-files.sh
    release_check_linux_build
    command -v help2man >/dev/null || fail "help2man is missing (apt-get install -y help2man)"

    VERSION=$(release_version)
    local name="Vortelline-$VERSION-linux-$RELEASE_TARBALL_ARCH"
    local epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    # help2man dates the tools' pages from it.
    export SOURCE_DATE_EPOCH=$epoch LC_ALL=C
    STAGING=$(mktemp -d)
    trap 'rm -rf "$STAGING"' EXIT
    local root="$STAGING/$name"

    stage_release_files "$root"
    local versions glibc glibcxx cxxabi gcc
    versions=$(required_symbol_versions "$root")
    glibc=$(highest_version GLIBC <<< "$versions")
    glibcxx=$(highest_version GLIBCXX <<< "$versions")
    cxxabi=$(highest_version CXXABI <<< "$versions")
    [ -n "$glibc" ] || fail "found no GLIBC_ symbol version in the packed programs; is objdump working?"
    if [ -z "$glibcxx" ] || [ -z "$cxxabi" ]; then
        fail "found no GLIBCXX_/CXXABI_ symbol version; INSTALL's words expect libstdc++ to be linked as a shared library"
    fi
    gcc=$(gcc_major_for "$glibcxx")
    local cxxabi_gcc
    cxxabi_gcc=$(gcc_major_for "$cxxabi")
    if [ "$cxxabi_gcc" -gt "$gcc" ]; then
        gcc=$cxxabi_gcc
    fi
    local distributions libraries
    distributions=$(distributions_covered "${glibc#GLIBC_}" "$gcc")
    libraries=$(libraries_by_file "$root")
    write_install_text "$root" "${glibc#GLIBC_}" "$glibcxx" "$cxxabi" "$gcc" "$distributions" "$libraries"

    local tarball="$DIST_DIR/$name.tar.gz"
    tar --create --file=- --directory="$STAGING" --sort=name --format=gnu \
        --owner=0 --group=0 --numeric-owner --mtime="@$epoch" --mode='u=rwX,go=rX' "$name" \
        | gzip -9n > "$STAGING/$name.tar.gz"
    mv -f "$STAGING/$name.tar.gz" "$tarball"
    echo "glibc floor: $glibc; libstdc++ floor: $glibcxx and $cxxabi (GCC $gcc)"
    echo "Wrote $tarball ($(stat -c %s "$tarball") bytes)"
}

main "$@"
