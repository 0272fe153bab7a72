#!/usr/bin/env bash
# Installs Vortelline from the release folder this script sits in, for the
# user running it (--user) or for every user under /usr/local (--system),
# and takes exactly that out again (--uninstall). Each install keeps a list
# of the files it put in place and of the folders it had to create inside
# its scope, so that the uninstall leaves everything else where it is, such
# as presets a host saved beside the factory ones.
set -euo pipefail

PROGRAM=install.sh
EXIT_CANNOT_WRITE=1
EXIT_BAD_USAGE=2
# The plug-in bundles, each copied whole into its format's folder.
BUNDLE_NAMES=(Vortelline.vst3 Vortelline.lv2)
# The CLAP plug-in is one file, put among other plug-ins' files.
CLAP_NAME=Vortelline.clap
TOOL_NAMES=(vortelline vortelline-render vortelline-info)
APP_NAME=vortelline
DESKTOP_NAME=com.qev.vortelline.desktop
APP_PLACEHOLDER=@VORTELLINE_APP@
SOURCE_DIR=$(cd "$(dirname "$0")" && pwd -P)

print_usage() {
    cat <<'EOF'
Usage: ./install.sh --user | --system [--uninstall]
       ./install.sh --help

  --user       install for yourself: the VST3 plug-in and its presets into
               ~/.vst3, the CLAP plug-in into ~/.clap, the LV2 plug-in into
               ~/.lv2, the application and tools into ~/.local/bin, the menu
               entry, icons and manual pages into ~/.local/share
               ($XDG_DATA_HOME when that is set)
  --system     install for every user under /usr/local (run it with sudo)
  --uninstall  remove what the install of that scope put there
  --help       show this text

DESTDIR, when set, is put in front of every folder written, to stage an
install for a package; the menu entry still names the final place.
EOF
}

usage_error() {
    echo "$PROGRAM: $1" >&2
    print_usage >&2
    exit "$EXIT_BAD_USAGE"
}

fail() {
    echo "$PROGRAM: $1" >&2
    exit "$EXIT_CANNOT_WRITE"
}

# Where a path of the installed system is written to.
target() {
    printf '%s%s' "${DESTDIR:-}" "$1"
}

choose_user_folders() {
    [[ ${HOME:-} == /* ]] || fail "HOME is not an absolute folder, so there is no user folder to install into"
    SHARE_DIR=$HOME/.local/share
    # XDG's rule: a relative XDG_DATA_HOME is to be ignored.
    if [[ ${XDG_DATA_HOME:-} == /* ]]; then
        SHARE_DIR=$XDG_DATA_HOME
    fi
    # In the order of BUNDLE_NAMES: where hosts of each format look by
    # themselves.
    PLUGIN_DIRS=("$HOME/.vst3" "$HOME/.lv2")
    CLAP_DIR=$HOME/.clap
    PRESET_DIR=$HOME/.vst3/presets/Qev/Vortelline
    BIN_DIR=$HOME/.local/bin
    SCOPE_WORDS="for this user"
    ROOT_HINT=""
}

choose_system_folders() {
    SHARE_DIR=/usr/local/share
    PLUGIN_DIRS=(/usr/local/lib/vst3 /usr/local/lib/lv2)
    CLAP_DIR=/usr/local/lib/clap
    PRESET_DIR=/usr/local/share/vst3/presets/Qev/Vortelline
    BIN_DIR=/usr/local/bin
    SCOPE_WORDS="under /usr/local"
    ROOT_HINT=""
    if [ "$(id -u)" -ne 0 ]; then
        ROOT_HINT=" (run it with sudo)"
    fi
}

set_scope_paths() {
    local index
    BUNDLES=()
    for index in "${!BUNDLE_NAMES[@]}"; do
        BUNDLES+=("${PLUGIN_DIRS[$index]}/${BUNDLE_NAMES[$index]}")
    done
    CLAP_FILE=$CLAP_DIR/$CLAP_NAME
    DESKTOP_ENTRY=$SHARE_DIR/applications/$DESKTOP_NAME
    MANIFEST=$SHARE_DIR/vortelline/installed-files
}

check_release_folder() {
    local needed
    for needed in "${BUNDLE_NAMES[@]}" "$CLAP_NAME" presets share/icons/hicolor share/man/man1 \
                  "share/applications/$DESKTOP_NAME.in" "${TOOL_NAMES[@]/#/bin/}"; do
        [ -e "$SOURCE_DIR/$needed" ] \
            || fail "$SOURCE_DIR/$needed is missing; run install.sh from the unpacked Vortelline release folder"
    done
    compgen -G "$SOURCE_DIR/presets/*.vstpreset" >/dev/null \
        || fail "$SOURCE_DIR/presets holds no presets; run install.sh from the unpacked Vortelline release folder"
}

# Fills PLAN_SOURCES, PLAN_TARGETS and PLAN_MODES with every file copied
# one by one, and BUNDLE_FILES and BUNDLE_FOLDERS with what the bundles,
# copied whole, will hold.
plan_release_files() {
    local path index
    PLAN_SOURCES=() PLAN_TARGETS=() PLAN_MODES=() BUNDLE_FILES=() BUNDLE_FOLDERS=()
    for path in "$SOURCE_DIR"/presets/*.vstpreset; do
        plan_file "$path" "$PRESET_DIR/${path##*/}" 644
    done
    plan_file "$SOURCE_DIR/$CLAP_NAME" "$CLAP_FILE" 755
    for path in "${TOOL_NAMES[@]}"; do
        plan_file "$SOURCE_DIR/bin/$path" "$BIN_DIR/$path" 755
    done
    while IFS= read -r path; do
        plan_file "$SOURCE_DIR/share/$path" "$SHARE_DIR/$path" 644
    done < <(cd "$SOURCE_DIR/share" && find icons man -type f | LC_ALL=C sort)
    for index in "${!BUNDLE_NAMES[@]}"; do
        plan_bundle "$SOURCE_DIR/${BUNDLE_NAMES[$index]}" "${BUNDLES[$index]}"
    done
}

# Adds what the release's bundle $1 holds, as installed at $2, to
# BUNDLE_FILES and BUNDLE_FOLDERS.
plan_bundle() {
    local source=$1 bundle=$2 path
    while IFS= read -r path; do
        BUNDLE_FILES+=("$bundle/$path")
    done < <(cd "$source" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    while IFS= read -r path; do
        BUNDLE_FOLDERS+=("$bundle${path:+/$path}")
    done < <(cd "$source" && find . -type d -printf '%P\n' | LC_ALL=C sort)
}

plan_file() {
    PLAN_SOURCES+=("$1")
    PLAN_TARGETS+=("$2")
    PLAN_MODES+=("$3")
}

# Every file of this install, the bundles' included, one a line.
planned_files() {
    printf '%s\n' "${PLAN_TARGETS[@]}" "$DESKTOP_ENTRY" "${BUNDLE_FILES[@]}"
}

# The folders the install writes into, one a line.
planned_folders() {
    local file
    for file in "${PLAN_TARGETS[@]}" "$DESKTOP_ENTRY" "$MANIFEST"; do
        dirname "$file"
    done
    printf '%s\n' "${PLUGIN_DIRS[@]}"
}

# Stops unless the folder $1 (as written) exists and can be written, or can
# be made: its nearest existing ancestor is a folder that can be written.
check_folder_writable() {
    local folder=$1 existing=$1
    while [ ! -e "$existing" ] && [ ! -L "$existing" ]; do
        existing=$(dirname "$existing")
    done
    [ -d "$existing" ] || fail "cannot create $folder: $existing is not a folder"
    [ -w "$existing" ] || fail "cannot write in $existing$ROOT_HINT"
}

check_not_a_folder() {
    if [ -d "$1" ] && [ ! -L "$1" ]; then
        fail "cannot replace $1: it is a folder"
    fi
}

check_install_targets() {
    local folder file bundle stuck
    while IFS= read -r folder; do
        check_folder_writable "$(target "$folder")"
    done < <(planned_folders | LC_ALL=C sort -u)
    while IFS= read -r file; do
        check_not_a_folder "$(target "$file")"
    done < <(printf '%s\n' "${PLAN_TARGETS[@]}" "$DESKTOP_ENTRY" "$MANIFEST")
    for bundle in "${BUNDLES[@]}"; do
        bundle=$(target "$bundle")
        if [ -d "$bundle" ] && [ ! -L "$bundle" ]; then
            stuck=$(find "$bundle" -type d ! -writable -print -quit)
            [ -z "$stuck" ] || fail "cannot replace $bundle: cannot write in $stuck$ROOT_HINT"
        fi
    done
}

# The folders of path $1 that do not exist yet, outermost first.
missing_folders() {
    local folder=$1 chain=()
    while [ ! -e "$(target "$folder")" ] && [ ! -L "$(target "$folder")" ]; do
        chain=("$folder" "${chain[@]}")
        folder=$(dirname "$folder")
    done
    if [ ${#chain[@]} -gt 0 ]; then
        printf '%s\n' "${chain[@]}"
    fi
}

# Reads a manifest into MANIFEST_FILES and MANIFEST_FOLDERS; stops on a line
# it did not write, before anything is changed.
read_manifest() {
    local kind path
    MANIFEST_FILES=() MANIFEST_FOLDERS=()
    resolve_scope_folders
    while IFS=' ' read -r kind path; do
        plain_path "$path" || fail "$1 is damaged: '$kind $path' names no plain absolute path"
        case "$kind" in
            file)
                inside_scope "$path" || fail "$1 is damaged: $path is outside the folders Vortelline installs into"
                MANIFEST_FILES+=("$path") ;;
            folder)
                inside_scope "$path" || holds_scope_folder "$path" \
                    || fail "$1 is damaged: $path is no folder Vortelline installs into or creates for it"
                MANIFEST_FOLDERS+=("$path") ;;
            *) fail "$1 is damaged: unknown line '$kind $path'" ;;
        esac
    done < "$1"
}

# Paths are written absolute, with no empty, "." or ".." part: one that has
# such a part did not come from an install.
plain_path() {
    [[ $1 == /?* && $1 != *//* && $1 != */ && ! $1 =~ (^|/)\.\.?(/|$) ]]
}

# Where the path $1 of the installed system really is: its folder with every
# link in it followed (the last part stays, as a link there is removed as
# such).
resolved() {
    local path
    path=$(target "$1")
    printf '%s/%s' "$(realpath -m -- "${path%/*}/")" "${path##*/}"
}

# Fills RESOLVED_SCOPE_FOLDERS with the folders an install of this scope
# writes into, resolved, and RESOLVED_CLAP_FILE with the one file it writes
# into a folder that other plug-ins share.
resolve_scope_folders() {
    local folder
    RESOLVED_SCOPE_FOLDERS=()
    for folder in "${BUNDLES[@]}" "$PRESET_DIR" "$BIN_DIR" "$SHARE_DIR"; do
        RESOLVED_SCOPE_FOLDERS+=("$(realpath -m -- "$(target "$folder")")")
    done
    RESOLVED_CLAP_FILE=$(resolved "$CLAP_FILE")
}

inside_scope() {
    local path folder
    path=$(resolved "$1")
    if [[ $path == "$RESOLVED_CLAP_FILE" ]]; then
        return 0
    fi
    for folder in "${RESOLVED_SCOPE_FOLDERS[@]}"; do
        if [[ $path == "$folder"/* ]]; then
            return 0
        fi
    done
    return 1
}

# True when the folder $1 is one of the scope's folders or holds one of
# them or the CLAP plug-in: those an install creates when they are missing.
holds_scope_folder() {
    local path folder
    path=$(resolved "$1")
    if [[ $RESOLVED_CLAP_FILE == "$path"/* ]]; then
        return 0
    fi
    for folder in "${RESOLVED_SCOPE_FOLDERS[@]}"; do
        if [[ $folder == "$path" || $folder == "$path"/* ]]; then
            return 0
        fi
    done
    return 1
}

read_existing_manifest() {
    MANIFEST_FILES=() MANIFEST_FOLDERS=()
    if [ -f "$(target "$MANIFEST")" ]; then
        read_manifest "$(target "$MANIFEST")"
    fi
}

# The path $1 escaped for a quoted argument of a desktop entry's Exec key:
# \ " ` $ take a backslash, the string value then doubles each backslash,
# and % is doubled so that it starts no field code.
desktop_exec_argument() {
    printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g'
}

write_desktop_entry() {
    local exec_argument line
    exec_argument=$(desktop_exec_argument "$BIN_DIR/$APP_NAME")
    while IFS= read -r line || [ -n "$line" ]; do
        printf '%s\n' "${line//"$APP_PLACEHOLDER"/"$exec_argument"}"
    done < "$SOURCE_DIR/share/applications/$DESKTOP_NAME.in" > "$(target "$DESKTOP_ENTRY")"
    chmod 644 "$(target "$DESKTOP_ENTRY")"
    echo "Installed $(target "$DESKTOP_ENTRY")"
}

# Files an earlier install put in place that this one no longer has.
remove_obsolete_files() {
    local file
    while IFS= read -r file; do
        [ -n "$file" ] || continue
        if [ -e "$(target "$file")" ] || [ -L "$(target "$file")" ]; then
            rm -f "$(target "$file")"
            echo "Removed $(target "$file") (not part of this release)"
        fi
    done < <(LC_ALL=C comm -23 <(printf '%s\n' "${MANIFEST_FILES[@]}" | LC_ALL=C sort -u) \
                               <(planned_files | LC_ALL=C sort -u))
}

copy_bundles() {
    local index
    for index in "${!BUNDLE_NAMES[@]}"; do
        rm -rf "$(target "${BUNDLES[$index]}")"
        cp -R "$SOURCE_DIR/${BUNDLE_NAMES[$index]}" "$(target "${PLUGIN_DIRS[$index]}")/"
        echo "Installed $(target "${BUNDLES[$index]}")"
    done
}

# install puts each new file in place of the old one instead of writing into
# it, so a host that has the CLAP plug-in loaded keeps its copy whole.
copy_planned_files() {
    local index
    for index in "${!PLAN_TARGETS[@]}"; do
        install -m "${PLAN_MODES[$index]}" "${PLAN_SOURCES[$index]}" "$(target "${PLAN_TARGETS[$index]}")"
        echo "Installed $(target "${PLAN_TARGETS[$index]}")"
    done
}

# Writes the manifest: every file of this install and every folder that an
# install of this scope created and that is still there.
write_manifest() {
    local created_folders=$1 manifest folder file
    manifest=$(target "$MANIFEST")
    {
        while IFS= read -r file; do
            echo "file $file"
        done < <(planned_files | LC_ALL=C sort -u)
        while IFS= read -r folder; do
            if [ -n "$folder" ] && [ -d "$(target "$folder")" ]; then
                echo "folder $folder"
            fi
        done < <(printf '%s\n' "$created_folders" "${BUNDLE_FOLDERS[@]}" | LC_ALL=C sort -u)
    } > "$manifest.new"
    mv -f "$manifest.new" "$manifest"
}

suggest_path() {
    case ":$PATH:" in
        *":$BIN_DIR:"*) ;;
        *) echo "Note: $BIN_DIR is not on your PATH; add it to start vortelline by name." ;;
    esac
}

install_scope() {
    local created_folders folder
    check_release_folder
    plan_release_files
    check_install_targets
    read_existing_manifest
    created_folders=$(
        if [ ${#MANIFEST_FOLDERS[@]} -gt 0 ]; then printf '%s\n' "${MANIFEST_FOLDERS[@]}"; fi
        while IFS= read -r folder; do
            missing_folders "$folder"
        done < <(planned_folders | LC_ALL=C sort -u)
    )
    remove_obsolete_files
    while IFS= read -r folder; do
        mkdir -p "$(target "$folder")"
    done < <(planned_folders | LC_ALL=C sort -u)
    copy_bundles
    copy_planned_files
    write_desktop_entry
    write_manifest "$created_folders"
    echo "Vortelline $SCOPE_WORDS is installed; $(target "$MANIFEST") lists what was put in place."
    if [ -z "${DESTDIR:-}" ]; then
        suggest_path
    fi
}

check_uninstall_targets() {
    local file
    for file in "${MANIFEST_FILES[@]}" "$MANIFEST"; do
        check_not_a_folder "$(target "$file")"
        if [ -e "$(target "$file")" ] || [ -L "$(target "$file")" ]; then
            [ -w "$(dirname "$(target "$file")")" ] || fail "cannot write in $(dirname "$(target "$file")")$ROOT_HINT"
        fi
    done
}

uninstall_scope() {
    local manifest file folder
    manifest=$(target "$MANIFEST")
    [ -f "$manifest" ] || fail "nothing of Vortelline is installed $SCOPE_WORDS: $manifest does not exist"
    read_manifest "$manifest"
    check_uninstall_targets
    for file in "${MANIFEST_FILES[@]}"; do
        if [ -e "$(target "$file")" ] || [ -L "$(target "$file")" ]; then
            rm -f "$(target "$file")"
            echo "Removed $(target "$file")"
        fi
    done
    rm -f "$manifest"
    # Reverse order puts every folder before the one holding it; a folder
    # that still holds something (a preset of the user's) stays.
    while IFS= read -r folder; do
        if [ -n "$folder" ] && rmdir "$(target "$folder")" 2>/dev/null; then
            echo "Removed $(target "$folder")"
        fi
    done < <(printf '%s\n' "${MANIFEST_FOLDERS[@]}" | LC_ALL=C sort -r -u)
    echo "Vortelline $SCOPE_WORDS is uninstalled."
}

main() {
    local scope="" action=install argument
    for argument in "$@"; do
        case "$argument" in
            --user | --system)
                [ -z "$scope" ] || usage_error "give one of --user and --system, not both"
                scope=${argument#--} ;;
            --uninstall) action=uninstall ;;
            --help) print_usage; exit 0 ;;
            *) usage_error "unknown option '$argument'" ;;
        esac
    done
    [ -n "$scope" ] || usage_error "say where to $action: --user or --system"
    if [ -n "${DESTDIR:-}" ] && [[ $DESTDIR != /* ]]; then
        usage_error "DESTDIR must be an absolute folder, not '$DESTDIR'"
    fi
    "choose_${scope}_folders"
    set_scope_paths
    "${action}_scope"
}

main "$@"
