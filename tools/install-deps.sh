#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: install-deps.sh LIST...   (names of lists under packages/, e.g. build-and-run test)
# Installs whatever the lists name that is not installed yet, with apt-get: as root directly,
# otherwise through sudo. It first says what will be installed and how much apt expects that
# to take, before sudo asks for a password, since it answers apt's question itself. Without
# root, and without a sudo that lets this user in, it prints the one command to run as root
# and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

missing=()
for name in "$@"; do
    while read -r pkg; do
        pkg=${pkg%%#*}
        pkg=$(echo "$pkg" | tr -d '[:space:]')
        [ -n "$pkg" ] || continue
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] && continue
        case " ${missing[*]-} " in *" $pkg "*) ;; *) missing+=("$pkg") ;; esac
    done <"$here/packages/$name.txt"
done

[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}")
su_line="su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'"

# What apt will install, what it downloads and the room its packages say they take. apt's lists
# are readable by anyone, so this comes before any password; it fails when the lists do not know
# a package yet (then it comes again after the update). Upgrades that the install pulls in count
# as packages too.
size() { if [ "$1" -ge 1024 ]; then echo "$(($1 / 1024)) MiB"; else echo "$1 KiB"; fi; }
summary() {
    local simulated all upgrades kib=0 bytes=0 field size
    simulated=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null) || return 1
    mapfile -t all < <(sed -n 's/^Inst \([^ ]*\) .*/\1/p' <<<"$simulated")
    upgrades=$(grep -c '^Inst [^ ]* \[' <<<"$simulated" || true)
    if [ ${#all[@]} -gt 0 ]; then
        while read -r field size; do
            case $field in
            Installed-Size:) kib=$((kib + size)) ;;
            Size:) bytes=$((bytes + size)) ;;
            esac
        done < <(apt-cache show --no-all-versions "${all[@]}" 2>/dev/null |
            grep -E '^(Installed-)?Size: ')
    fi
    echo "That is ${#all[@]} packages with what they need (${upgrades} of them upgrades):" \
        "$(size $((bytes / 1024))) to download (less what apt has kept)," \
        "about $(size "$kib") once installed; apt keeps the downloads in" \
        "/var/cache/apt/archives until 'apt-get clean'."
}

# Runs an apt command as root. Another apt (an update in the background, a second make) holds
# one of apt's locks for a while: the dpkg lock apt waits for itself, but not the lock of its
# lists or of its downloads, so this waits for those, up to ten minutes in all.
apt_as_root() {
    local err status lock said="" deadline=$((SECONDS + 600))
    err=$(mktemp)
    while :; do
        status=0
        "${as_root[@]}" "$@" 2>"$err" || status=$?
        # The path stays as it is in every language apt speaks.
        lock=$(grep -oE '/[^ ]*/lock(-frontend)?' "$err" | head -1 || true)
        if [ "$status" -eq 0 ] || [ -z "$lock" ] || [ $SECONDS -ge $deadline ]; then
            cat "$err" >&2
            rm -f "$err"
            return "$status"
        fi
        [ -n "$said" ] || echo "Another apt holds $lock: waiting for it (up to ten minutes)"
        said=yes
        sleep 5
    done
}

echo "Missing for this target: ${missing[*]}"
summarised=yes
summary || summarised=""
# Someone at a terminal says yes first; a script (CI, a check) does not.
if [ -t 0 ] && [ -z "${CI:-}" ]; then
    read -r -p "Install them? [Y/n] " answer
    case $answer in [nN]*) echo "Nothing installed." >&2; exit 1 ;; esac
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null && sudo -v; then
    # sudo resets the environment: the variable goes inside it.
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    # No sudo, or one that refuses this user (not in sudoers): root installs them.
    echo "Install them as root, then run make again:" >&2
    echo "  $su_line" >&2
    exit 1
fi

echo "Installing with apt-get: first apt-get update, then the packages."
apt_as_root apt-get update -qq
[ -n "$summarised" ] || summary || true
apt_as_root "${install[@]}"
