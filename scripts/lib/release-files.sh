# What the release artifacts take from a Linux Release build (all of the
# Debian package and the tarball, the Windows installer's icon) and the
# version, in one place. Sourced by the scripts that pack them; BUILD_DIR
# names the build folder (relative to the repository or absolute).

RELEASE_ICON_NAME=com.qev.vortelline
RELEASE_DESKTOP_FILE="$RELEASE_ICON_NAME.desktop"

# The Linux targets a release packs, one a line: the VST3 bundle's folder for
# the plug-in (the processor's name first), the Debian architecture, the
# tarball's name for it, the words INSTALL uses, the prefix of the binutils
# that read and strip its files, and QEMU's emulator that runs its programs
# on another processor.
RELEASE_TARGETS=(
    "x86_64-linux|amd64|x64|x86-64||qemu-x86_64-static"
    "aarch64-linux|arm64|arm64|64-bit ARM (aarch64)|aarch64-linux-gnu-|qemu-aarch64-static"
)

release_version() {
    head -n 1 VERSION
}

# The files a release of version $1 writes into its folder, one a line.
release_artifact_names() {
    printf '%s\n' "Vortelline-$1-windows-x64-setup.exe" "Vortelline-$1-windows-x64.zip" \
        "vortelline_$1-1_amd64.deb" "Vortelline-$1-linux-x64.tar.gz" \
        "vortelline_$1-1_arm64.deb" "Vortelline-$1-linux-arm64.tar.gz" SHA256SUMS
}

# Removes from the folder $1 what an earlier release of version $2 wrote
# there, and nothing else: the folder may be the user's own, holding other
# releases and files.
release_clear_artifacts() {
    local name
    while IFS= read -r name; do
        rm -f -- "$1/$name"
    done < <(release_artifact_names "$2")
}

release_bundle() {
    echo "$BUILD_DIR/processor/Vortelline_artefacts/Release/VST3/Vortelline.vst3"
}

release_lv2_bundle() {
    echo "$BUILD_DIR/processor/Vortelline_artefacts/Release/LV2/Vortelline.lv2"
}

release_clap() {
    echo "$BUILD_DIR/processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap"
}

release_standalone() {
    echo "$BUILD_DIR/processor/Vortelline_artefacts/Release/Standalone/Vortelline"
}

release_tool() {
    echo "$BUILD_DIR/bin/$1"
}

release_preset_dir() {
    echo "$BUILD_DIR/presets/Qev/Vortelline"
}

release_icon_dir() {
    echo "$BUILD_DIR/standalone/icons"
}

# Sets RELEASE_VST3_FOLDER, RELEASE_DEBIAN_ARCH, RELEASE_TARBALL_ARCH,
# RELEASE_ARCH_WORDS, RELEASE_BINUTILS_PREFIX and RELEASE_EMULATOR for the
# target the build was made for, known by the folder its VST3 bundle holds
# the plug-in in.
release_read_target() {
    local entry folder
    for entry in "${RELEASE_TARGETS[@]}"; do
        folder=${entry%%|*}
        if [ -f "$(release_bundle)/Contents/$folder/Vortelline.so" ]; then
            IFS='|' read -r RELEASE_VST3_FOLDER RELEASE_DEBIAN_ARCH RELEASE_TARBALL_ARCH RELEASE_ARCH_WORDS \
                RELEASE_BINUTILS_PREFIX RELEASE_EMULATOR <<< "$entry"
            return 0
        fi
    done
    echo "release: $(release_bundle) holds no Linux plug-in of a known target; build it first (bash scripts/release.sh does)" >&2
    return 1
}

# Stops with a message naming what is missing when the build lacks any of
# the files a Linux artifact is made of; reads the build's target too.
release_check_linux_build() {
    local file
    release_read_target || return 1
    for file in "$(release_bundle)/Contents/$RELEASE_VST3_FOLDER/Vortelline.so" \
                "$(release_lv2_bundle)/libVortelline.so" "$(release_lv2_bundle)/manifest.ttl" "$(release_clap)" \
                "$(release_standalone)" \
                "$(release_tool vortelline-render)" "$(release_tool vortelline-info)" \
                "$(release_icon_dir)/hicolor/256x256/apps/$RELEASE_ICON_NAME.png"; do
        if [ ! -f "$file" ]; then
            echo "release: $file is missing; build it first (bash scripts/release.sh does)" >&2
            return 1
        fi
    done
    if ! compgen -G "$(release_preset_dir)/*.vstpreset" >/dev/null; then
        echo "release: no factory presets in $(release_preset_dir); build it first (bash scripts/release.sh does)" >&2
        return 1
    fi
}

# ELF files start with these four bytes.
release_is_elf() {
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]
}

# Every ELF file under the folder $1, one a line, sorted.
release_elf_files() {
    local file
    while IFS= read -r -d '' file; do
        if release_is_elf "$file"; then
            echo "$file"
        fi
    done < <(find "$1" -type f -print0 | LC_ALL=C sort -z)
}

# Writes the application's desktop entry, starting the application at the
# path $1, to stdout.
release_desktop_entry() {
    sed -e "s|\"@VORTELLINE_STANDALONE_INSTALL_DIR@/Vortelline\"|\"$1\"|" \
        -e "s|@VORTELLINE_ICON_NAME@|$RELEASE_ICON_NAME|" standalone/Vortelline.desktop.in
}

# Writes the manual pages of vortelline(1), vortelline-render(1) and
# vortelline-info(1) into the folder $1, uncompressed. The tools' pages are
# made from their own --help; the application, which has no command line,
# has a page of its own in packaging/linux.
release_write_man_pages() {
    local folder="$1" version tool
    version=$(release_version)
    mkdir -p "$folder"
    for tool in vortelline-render vortelline-info; do
        help2man --no-info --no-discard-stderr --version-string="$version" \
            --name="$(release_tool_summary "$tool")" --output="$folder/$tool.1" "$(release_runnable_tool "$folder" "$tool")" \
            || { echo "release: help2man failed on $tool" >&2; return 1; }
    done
    rm -rf "$folder/.run"
    sed "s|@VERSION@|$version|" packaging/linux/vortelline.1.in > "$folder/vortelline.1"
}

# The tool $2 as a command this machine runs, for help2man to ask for its
# help: the build's own program on the processor it was made for, else a
# script of the tool's name in $1/.run that starts it under QEMU's emulator
# (called by name: the kernel may not hand the target's programs to it).
release_runnable_tool() {
    local tool
    tool=$(realpath "$(release_tool "$2")")
    if [ "$(uname -m)" = "${RELEASE_VST3_FOLDER%%-*}" ]; then
        echo "$tool"
        return
    fi
    mkdir -p "$1/.run"
    printf '#!/bin/sh\nexec %s %q "$@"\n' "$RELEASE_EMULATOR" "$tool" > "$1/.run/$2"
    chmod 755 "$1/.run/$2"
    echo "$1/.run/$2"
}

release_tool_summary() {
    case "$1" in
        vortelline-render) echo "render audio files through the Vortelline VST3 plug-in" ;;
        vortelline-info) echo "show what a VST3 host sees of the Vortelline plug-in" ;;
    esac
}
