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
