#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: install-deps.sh LIST...   (names of lists under packages/, e.g. build-and-run test)
# Installs whatever the lists name that is not installed yet, with apt-get: as root directly,
# otherwise through sudo. It first says what will be installed and how much apt expects that
# to take, since it answers apt's question itself. Without root and without sudo it prints the
# one command to run as root and fails.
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

# Another apt (an update in the background, a second make) holds the lock for a while: wait for
# it rather than fail.
lock=(-o DPkg::Lock::Timeout=600)
install=(apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null; then
    # sudo resets the environment: the variable goes inside it.
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root, then run make again:" >&2
    echo "  su -c 'apt-get update && ${install[*]}'" >&2
    exit 1
fi

echo "Installing with apt-get: ${missing[*]}"
"${as_root[@]}" apt-get "${lock[@]}" update -qq
# What apt will install, what it downloads and the room its packages say they take, before the
# install that asks nothing. Upgrades that the install pulls in count as packages too.
simulated=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null)
mapfile -t all < <(sed -n 's/^Inst \([^ ]*\) .*/\1/p' <<<"$simulated")
upgrades=$(grep -c '^Inst [^ ]* \[' <<<"$simulated" || true)
kib=0 bytes=0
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
    "$((bytes / 1048576)) MiB to download (less what apt has kept)," \
    "about $((kib / 1024)) MiB once installed; apt keeps the downloads in" \
    "/var/cache/apt/archives until 'apt-get clean'."
"${as_root[@]}" "${install[@]}"
