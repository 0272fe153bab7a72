# shellcheck shell=bash
# shellcheck disable=SC2034 # PINNED_VERSION and PINNED_VERSION_PROBLEM are for the sourcing script

# Checks a version pinned by a fetch script against what a suite of Debian's
# archive serves now. Sourced after lib/debian-mirror.sh: the queries go
# through the private apt configuration in PRIVATE_APT_OPTIONS.
#
# A suite can replace any version with an update (a point release drops the
# security update it folds in), so a build on a fresh machine would fail on
# a pin that was right when it was written. The version the suite serves now
# stands in, with one line on stderr that says so and names the variable
# that chooses another.

# resolve_pinned_version PROGRAM KIND PACKAGE PIN SUITE VARIABLE MATCH
#   KIND   source or binary: the index of SUITE that lists PACKAGE
#   MATCH  any: any version SUITE serves may stand in for PIN;
#          same-upstream: only another Debian revision of PIN's upstream
#          version, for a pin the project's patches or code were checked
#          against
# Sets PINNED_VERSION to PIN when SUITE serves it, else to the newest
# version MATCH lets stand in, announced on stderr under PROGRAM's name.
# Returns 1 with the reason in PINNED_VERSION_PROBLEM when none fits.
resolve_pinned_version() {
    local program="$1" kind="$2" package="$3" pin="$4" suite="$5" variable="$6" match="$7"
    local served stand_ins
    PINNED_VERSION=""
    PINNED_VERSION_PROBLEM=""
    case "$kind:$match" in
        source:any | source:same-upstream | binary:any | binary:same-upstream) ;;
        *)
            PINNED_VERSION_PROBLEM="resolve_pinned_version: KIND is source or binary and MATCH any or same-upstream, not '$kind' and '$match'"
            return 1
            ;;
    esac
    if ! served=$(pinned_served_versions "$kind" "$package" "$suite"); then
        PINNED_VERSION_PROBLEM="apt-cache could not read the $suite index that lists $package"
        return 1
    fi
    if [ -z "$served" ]; then
        PINNED_VERSION_PROBLEM="$suite serves no $package $kind package"
        return 1
    fi
    if grep -qxF -- "$pin" <<<"$served"; then
        PINNED_VERSION="$pin"
        return 0
    fi
    stand_ins=$(pinned_stand_ins "$pin" "$match" <<<"$served")
    if [ -z "$stand_ins" ]; then
        PINNED_VERSION_PROBLEM="$package $pin is no longer served by $suite, nor is any other revision of $(pinned_upstream "$pin") (it serves $(paste -sd ' ' <<<"$served")); set $variable to a version it serves"
        return 1
    fi
    PINNED_VERSION=$(pinned_newest <<<"$stand_ins")
    echo "$program: $package $pin is no longer served by $suite; using $PINNED_VERSION, the version it serves now (set $variable to choose another)" >&2
}

# Every version of PACKAGE in SUITE's index of KIND, one a line. madison
# names the index each version comes from, so neither the other suites of
# the configuration nor the installed packages count.
pinned_served_versions() {
    local kind="$1" package="$2" suite="$3" index_name=Packages
    if [ "$kind" = source ]; then
        index_name=Sources
    fi
    apt-cache "${PRIVATE_APT_OPTIONS[@]}" madison "$package" 2>/dev/null \
        | awk -F '|' -v package="$package" -v suite="$suite" -v index_name="$index_name" '
            function trim(text) { gsub(/^ +| +$/, "", text); return text }
            {
                # The third field: URI, suite/component, [architecture,] index.
                count = split($3, where, " ")
                if (trim($1) == package && where[count] == index_name && index(where[2], suite "/") == 1)
                    print trim($2)
            }' \
        | sort -u
}

# The versions on stdin that may stand in for PIN under MATCH.
pinned_stand_ins() {
    local pin="$1" match="$2" version
    if [ "$match" = any ]; then
        cat
        return
    fi
    while read -r version; do
        if [ "$(pinned_upstream "$version")" = "$(pinned_upstream "$pin")" ]; then
            echo "$version"
        fi
    done
}

# A version without its Debian revision (the epoch stays).
pinned_upstream() {
    echo "${1%-*}"
}

# The newest of the versions on stdin, in Debian's order.
pinned_newest() {
    local newest="" version
    while read -r version; do
        if [ -z "$newest" ] || dpkg --compare-versions "$version" gt "$newest"; then
            newest="$version"
        fi
    done
    echo "$newest"
}
