#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-debian.sh SUITE [TARGET...]   (as root; e.g. check-debian.sh trixie)
# Tries the checkout as a newcomer on a fresh Debian would: a minbase system made with
# debootstrap from the mirror this machine's apt uses, git and make in it, the committed
# checkout cloned in, then the README's `make test` as a sudo user and as root, then the gate
# targets as root (default: fortify format-check tidy clazy sanitize package soak).
#
# The bare system is cached (KORRIVEL_DEBIAN_CACHE, by default ~/.cache/korrivel) and made anew
# when it is older than a week; apt's downloads are kept beside it. Every run starts from a
# fresh copy of it, and every mount is undone however the run ends.
set -euo pipefail
suite=${1:?suite, e.g. trixie}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fortify format-check tidy clazy sanitize package soak)
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${KORRIVEL_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korrivel}/$suite
base=$cache/base
archives=$cache/archives
root=$cache/root
fail() { echo "check-debian: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (make installs it)"

# The Debian mirror apt is configured with here, and its security mirror.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(SUITE)' 'Identifier: Packages' |
    awk '$2 !~ /-(security|updates|backports)$/ {print $1; exit}')
security=$(apt-get indextargets --format '$(REPO_URI) $(SUITE)' 'Identifier: Packages' |
    awk '$2 ~ /-security$/ {print $1; exit}')
[ -n "$mirror" ] || fail "no Debian mirror in apt's sources"
echo "check-debian: $suite from $mirror"

mounted=()
undo() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
    done
    mounted=()
}
trap undo EXIT INT TERM

# Deletes a tree only when nothing is mounted inside it, and never across file systems.
remove_tree() {
    [ -e "$1" ] || return 0
    if findmnt -rn -o TARGET | grep -q "^$1\(/\|$\)"; then
        fail "$1 still has mounts; not removing it"
    fi
    rm -rf --one-file-system "$1"
}

mkdir -p "$cache" "$archives"
if [ ! -f "$base/.made" ] || [ -n "$(find "$base/.made" -mtime +7)" ]; then
    remove_tree "$base"
    remove_tree "$base.new"
    debootstrap --variant=minbase "$suite" "$base.new" "$mirror"
    touch "$base.new/.made"
    mv "$base.new" "$base"
fi

remove_tree "$root"
cp -a "$base" "$root"
{
    echo "deb $mirror $suite main"
    echo "deb $mirror $suite-updates main"
    [ -z "$security" ] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"
rm -f "$root/etc/apt/sources.list.d/"*

bind() { # bind SOURCE TARGET_IN_ROOT
    mkdir -p "$root$2"
    mount --rbind "$1" "$root$2"
    mount --make-rslave "$root$2"
    mounted+=("$root$2")
}
bind /proc /proc
bind /sys /sys
bind /dev /dev
bind "$archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" "$@"; }
as_user() { chroot "$root" /usr/bin/env -i HOME=/home/newcomer PATH=/usr/bin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" setpriv --reuid=newcomer --regid=newcomer --init-groups \
    bash -c "cd /home/newcomer/korrivel && $1"; }

# The README's first line, then a sudo user as most desktops have.
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    git make sudo ca-certificates >/dev/null
in_root useradd -m -s /bin/bash newcomer
echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
chmod 0440 "$root/etc/sudoers.d/newcomer"
git clone -q "$here" "$root/home/newcomer/korrivel"
in_root chown -R newcomer:newcomer /home/newcomer/korrivel
git clone -q "$here" "$root/root/korrivel"

results=()
failed=0
step() { # step NAME COMMAND...
    local name=$1 start=$SECONDS
    shift
    echo "check-debian: $suite: $name"
    if "$@"; then
        results+=("ok      $name ($((SECONDS - start)) s)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s)")
        failed=1
    fi
}
# What the newcomer's make test took on disk, beside the downloads apt keeps (install-deps
# prints those): the system's growth, with the build tree in it.
size() { du -sxm --exclude='*/var/cache/apt/archives' "$root" | cut -f1; }
before=$(size)
step "make test (sudo user)" as_user "make test"
echo "check-debian: $suite: make test took $(($(size) - before)) MiB besides apt's downloads," \
    "of it the build tree $(du -sm "$root/home/newcomer/korrivel/build" | cut -f1) MiB"
step "make test (root)" in_root make -C /root/korrivel test
for target in "${targets[@]}"; do
    step "make $target (root)" in_root make -C /root/korrivel "$target"
done
undo
echo "check-debian: $suite ($(in_root sh -c '. /etc/os-release; echo "$PRETTY_NAME"' 2>/dev/null || true)):"
printf '  %s\n' "${results[@]}"
exit $failed
