#!/usr/bin/env bash
# Proves that the README's two commands work on a minimal Debian 12: builds a
# bare bookworm system (debootstrap's minbase variant plus git, sudo and
# ca-certificates, from this machine's own Debian mirror) in a folder, clones
# the committed HEAD of this repository into it, and runs
#     bash scripts/build-and-install.sh
#     bash scripts/test.sh            (which runs scripts/release.sh too)
# there as an ordinary user with sudo, as a new user would, and checks that
# the first put the build's CLAP plug-in into ~/.clap. Then it installs the
# Debian package that the release made with apt, as a user would, tries what
# it installed and removes it again. Run it as root
# (it mounts and chroots) before a release; it takes as long as a cold build
# of everything, twice over. The system is thrown away afterwards unless
# VORTELLINE_KEEP_BARE_SYSTEM=1.
set -euo pipefail
cd "$(dirname "$0")/.."

SUITE=bookworm
USER_NAME=builder
CACHE_ROOT="${VORTELLINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vortelline}"
ROOT="$CACHE_ROOT/bare-debian-12"
LOG="$CACHE_ROOT/bare-debian-12.log"
FUZZ_SECONDS="${VORTELLINE_FUZZ_SECONDS:-10}"

fail() {
    echo "check-bare-debian: $1" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "run it as root (it mounts file systems and uses chroot)"

# shellcheck source=lib/debian-mirror.sh
source scripts/lib/debian-mirror.sh
MIRROR=$(debian_mirror_uri)
[ -n "$MIRROR" ] || fail "no Debian mirror found in the system's apt sources"

if ! command -v debootstrap >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

MOUNTS=(proc sys dev dev/pts dev/shm)

unmount_all() {
    for ((i = ${#MOUNTS[@]} - 1; i >= 0; --i)); do
        mountpoint -q "$ROOT/${MOUNTS[i]}" && umount -l "$ROOT/${MOUNTS[i]}"
    done
    return 0
}

clean_up() {
    unmount_all
    if [ "${VORTELLINE_KEEP_BARE_SYSTEM:-0}" != 1 ]; then
        rm -rf "$ROOT"
    fi
}

unmount_all
rm -rf "$ROOT"
mkdir -p "$ROOT"
trap clean_up EXIT

echo "== Bare $SUITE system in $ROOT (log: $LOG)"
debootstrap --variant=minbase --include=git,sudo,ca-certificates "$SUITE" "$ROOT" "$MIRROR" >"$LOG" 2>&1 \
    || fail "debootstrap failed (see $LOG)"

mount -t proc proc "$ROOT/proc"
mount -t sysfs sys "$ROOT/sys"
mount --bind /dev "$ROOT/dev"
mount --bind /dev/pts "$ROOT/dev/pts"
# The bind leaves out what is mounted below /dev: shared memory is a tmpfs
# that every user may write to, as on a booted system (JACK keeps its server
# registry there).
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$ROOT/dev/shm"
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

chroot "$ROOT" useradd --create-home --shell /bin/bash "$USER_NAME"
echo "$USER_NAME ALL=(ALL) NOPASSWD: ALL" > "$ROOT/etc/sudoers.d/$USER_NAME"
chmod 0440 "$ROOT/etc/sudoers.d/$USER_NAME"

git clone --quiet --no-local "$PWD" "$ROOT/home/$USER_NAME/vortelline"
chroot "$ROOT" chown -R "$USER_NAME:$USER_NAME" "/home/$USER_NAME/vortelline"

run_as_user() {
    chroot "$ROOT" /usr/bin/env -i HOME="/home/$USER_NAME" USER="$USER_NAME" PATH=/usr/local/bin:/usr/bin:/bin \
        VORTELLINE_FUZZ_SECONDS="$FUZZ_SECONDS" VORTELLINE_SKIP_SYSTEM_ROOTS=1 \
        /usr/bin/sudo -E -u "$USER_NAME" bash -c "cd ~/vortelline && $1"
}

echo "== bash scripts/build-and-install.sh"
run_as_user "bash scripts/build-and-install.sh"
# Before the test command builds in the same folder again.
run_as_user "cmp ~/.clap/Vortelline.clap build/processor/Vortelline_artefacts/Release/CLAP/Vortelline.clap" \
    || fail "the CLAP plug-in in $USER_NAME's .clap folder is not the one the build made"

echo "== bash scripts/test.sh"
run_as_user "bash scripts/test.sh"

# The test command has brought Debian's LV2 host tools; they find the bundle
# the first command put into ~/.lv2.
run_as_user "lv2ls | grep -qx urn:qev:vortelline" || fail "LV2 hosts do not find the plug-in in ~/.lv2"

run_as_root() {
    chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "$1"
}

PACKAGE=$(cd "$ROOT/home/$USER_NAME/vortelline/dist" && ls vortelline_*_amd64.deb)
echo "== apt-get install ./$PACKAGE"
run_as_root "apt-get install -y -q ./home/$USER_NAME/vortelline/dist/$PACKAGE" >>"$LOG" 2>&1 \
    || fail "installing $PACKAGE failed (see $LOG)"
run_as_root "dpkg -L vortelline" > "$ROOT/tmp/package-files"
run_as_root "grep -qx /usr/lib/clap/Vortelline.clap /tmp/package-files && test -s /usr/lib/clap/Vortelline.clap" \
    || fail "the package did not install the CLAP plug-in as /usr/lib/clap/Vortelline.clap"
# root has no ~/.vst3 here, so the tools find the package's bundle and presets.
run_as_root "vortelline-info /usr/lib/vst3/Vortelline.vst3 && vortelline-info && cd /tmp \
    && vortelline-render --preset 'Classic Sweep' --demo demo.wav && test -s demo.wav" \
    || fail "the packaged tools do not work"
run_as_root "lv2info urn:qev:vortelline | grep -q 'Bundle:.*/usr/lib/lv2/Vortelline.lv2/'" \
    || fail "LV2 hosts do not find the packaged LV2 plug-in in /usr/lib/lv2"
no_display=$(run_as_root "vortelline 2>&1; echo \"exit \$?\"")
grep -q "no display" <<<"$no_display" && grep -q "exit 1" <<<"$no_display" \
    || fail "the packaged application did not start as it should without a display: $no_display"

echo "== apt-get remove vortelline"
run_as_root "apt-get remove -y -q vortelline" >>"$LOG" 2>&1 || fail "removing the package failed (see $LOG)"
left=$(run_as_root 'while read -r path; do if [ -f "$path" ]; then echo "$path"; fi; done < /tmp/package-files')
[ -z "$left" ] || fail "removing the package left files behind: $left"
run_as_root "! dpkg-query -W -f='\${Status}' vortelline 2>/dev/null | grep -q 'ok installed'" \
    || fail "dpkg still lists the package after its removal"

echo "check-bare-debian: both commands passed on a minimal Debian 12, and the Debian package installs, works and goes cleanly"
