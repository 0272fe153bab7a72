# Prints the Debian mirror URI of this system's own apt sources (deb822
# files first, then sources.list), or nothing when there is none. Sourced by
# the scripts that talk to the archive, so no host name lives in them.
debian_mirror_uri() {
    local uri=""
    if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; ++i) if ($i ~ /\/debian\/?$/) { print $i; exit } }' \
              /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    fi
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" || $1 == "deb-src" { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\// && $i ~ /\/debian\/?$/) { print $i; exit } }' \
              /etc/apt/sources.list | head -n 1)
    fi
    echo "$uri"
}

# Sets up a private apt configuration in the folder $1 (its own sources list,
# lists and cache; the system's apt setup is never touched) with the source
# lines given after it, reads their indexes, and leaves the options in the
# array PRIVATE_APT_OPTIONS. Returns non-zero when the indexes cannot be read
# (the log is $1/update.log).
private_apt_setup() {
    local work="$1"
    shift
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/etc/preferences.d"
    printf '%s\n' "$@" > "$work/etc/sources.list"
    private_apt_options "$work"
    apt-get "${PRIVATE_APT_OPTIONS[@]}" -q update >"$work/update.log" 2>&1
}

# Leaves in PRIVATE_APT_OPTIONS the options of the private apt configuration
# in the folder $1, whose indexes private_apt_setup has read already.
private_apt_options() {
    local work="$1"
    PRIVATE_APT_OPTIONS=(
        -o "Dir::Etc::SourceList=$work/etc/sources.list"
        -o "Dir::Etc::SourceParts=/dev/null"
        -o "Dir::Etc::PreferencesParts=$work/etc/preferences.d"
        -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache"
        -o "APT::Sandbox::User=root"
        -o "Acquire::Retries=3"
    )
}
