#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-debian.sh SUITE [TARGET...]   (as root; e.g. check-debian.sh trixie)
# Tries the checkout as a newcomer on a fresh Debian would: a minbase system made with
# debootstrap from the mirror this machine's apt uses, sudo in it, the README's first line
# (`apt install git make`, Recommends and all), the committed checkout cloned in; then the
# README's `make test` as a user whom sudo refuses (one `su -c` line), as a sudo user while
# another apt holds apt's lists (it waits), and as root in that user's clone; then the gate
# targets as root there (default: format-check tidy clazy sanitize, package with warnings as
# errors and fortify level 3 as the fortify preset builds, soak; a TARGET may carry make's
# variables, as "package KORRIVEL_STRICT=1").
#
# The bare system is cached (KORRIVEL_DEBIAN_CACHE, by default ~/.cache/korrivel) and made anew
# when it is older than a week; apt's downloads are kept beside it. Every run starts from a
# fresh copy of it, and every mount is undone however the run ends.
set -euo pipefail
suite=${1:?suite, e.g. trixie}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(format-check tidy clazy sanitize "package KORRIVEL_STRICT=1" soak)
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${KORRIVEL_DEBIAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korrivel}/$suite
base=$cache/base
archives=$cache/archives
root=$cache/root
fail() { echo "check-debian: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || fail "debootstrap is missing (make installs it)"

# The Debian mirror apt is configured with here, and its security mirror: a network one, not
# a file: source that something (autopkgtest, for one) has put in apt's lists for a while.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(SUITE)' 'Identifier: Packages' |
    awk '$1 ~ /^https?:/ && $2 !~ /-(security|updates|backports)$/ {print $1; exit}')
security=$(apt-get indextargets --format '$(REPO_URI) $(SUITE)' 'Identifier: Packages' |
    awk '$1 ~ /^https?:/ && $2 ~ /-security$/ {print $1; exit}')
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
# The chroot has this machine's name: sudo looks it up.
grep -qw "$(hostname)" "$root/etc/hosts" 2>/dev/null || echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"

in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" "$@"; }
as_user() { as "${2:-newcomer}" "$1"; }
as() { chroot "$root" /usr/bin/env -i HOME="/home/$1" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" setpriv --reuid="$1" --regid="$1" --init-groups \
    bash -c "cd /home/$1/korrivel && $2"; }

# sudo, as most desktops have, then the README's first line as it is typed; a sudo user, and
# one whom sudo refuses.
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    sudo >/dev/null
echo "check-debian: $suite: apt install git make"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git make >/dev/null
in_root useradd -m -s /bin/bash newcomer
echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
chmod 0440 "$root/etc/sudoers.d/newcomer"
in_root useradd -m -s /bin/bash refused
for user in newcomer refused; do
    git clone -q "$here" "$root/home/$user/korrivel"
    in_root chown -R "$user:$user" "/home/$user/korrivel"
done

results=()
failed=0
step() { # step NAME COMMAND...
    local name=$1 start=$SECONDS
    shift
    echo "check-debian: $suite: $name"
    if "$@" </dev/null; then
        results+=("ok      $name ($((SECONDS - start)) s)")
    else
        results+=("FAILED  $name ($((SECONDS - start)) s)")
        failed=1
    fi
}
# What the newcomer's make test took on disk, beside the downloads apt keeps (install-deps
# prints those): the system's growth, with the build tree in it.
size() { du -sxm --exclude='*/var/cache/apt/archives' "$root" | cut -f1; }
# sudo refuses the user: make run and make test install nothing, each says what it would install
# and prints the one line that installs all it needs.
refused() {
    local log=$cache/refused.log lines
    as refused "make run" 2>&1 | grep -E '^(That is|Missing)' | sed 's/^/make run: /' || true
    if as refused "make test" >"$log" 2>&1; then
        echo "check-debian: make test went through for a user sudo refuses" >&2
        return 1
    fi
    cat "$log"
    lines=$(grep -c "^  su -c 'apt-get update && apt-get install" "$log" || true)
    if [ "$lines" -ne 1 ] || ! grep "su -c" "$log" | grep -q ' strace'; then
        echo "check-debian: not one su -c line with all make test needs" >&2
        return 1
    fi
}
step "make test (a user sudo refuses)" refused
# Another apt holds the lock of apt's lists for the first 15 seconds (as an update in the
# background does): make test waits for it and says so.
waits() {
    local log=$cache/make-test.log
    : >"$root/var/lib/apt/lists/lock"
    perl -e 'use Fcntl; open(my $f, ">>", $ARGV[0]) or die "$ARGV[0]: $!";
        fcntl($f, F_SETLK, pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0)) or die "lock: $!";
        sleep 15' "$root/var/lib/apt/lists/lock" &
    local status=0
    as_user "make test" 2>&1 | tee "$log" || status=$?
    wait
    [ "$status" -eq 0 ] || return "$status"
    grep -q "Another apt holds /var/lib/apt/lists/lock: waiting for it" "$log" ||
        { echo "check-debian: make test did not wait for apt's lock" >&2; return 1; }
}
before=$(size)
downloads=$(du -sm "$archives" | cut -f1)
step "make test (sudo user, another apt holding apt's lists)" waits
echo "check-debian: $suite: make test took $(($(size) - before)) MiB besides apt's downloads," \
    "of it the build tree $(du -sm "$root/home/newcomer/korrivel/build" | cut -f1) MiB;" \
    "apt's downloads grew by $(($(du -sm "$archives" | cut -f1) - downloads)) MiB" \
    "(none when an earlier run left them)"
# Root works in the sudo user's clone, on the build that make test left: the same suite again,
# now with the cases that need root, and the gates on the trees they share with it (the tidy
# check and the soak take the everyday build as it is) rather than all of it built anew.
tree=/home/newcomer/korrivel
# git refuses a checkout another user owns unless told it is safe: without this, the gates'
# lists of sources would be empty.
in_root git config --global --add safe.directory "$tree"
step "make test (root, in that clone)" in_root make -C "$tree" test
for target in "${targets[@]}"; do
    read -ra words <<<"$target"
    step "make $target (root)" in_root make -C "$tree" "${words[@]}"
done
undo
echo "check-debian: $cache keeps $(du -sm "$cache" | cut -f1) MiB (the bare system, apt's downloads," \
    "this run's system); rm -rf $cache removes it"
echo "check-debian: $suite ($(in_root sh -c '. /etc/os-release; echo "$PRETTY_NAME"' 2>/dev/null || true)):"
printf '  %s\n' "${results[@]}"
exit $failed
