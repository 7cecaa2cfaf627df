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

install=(apt-get install -y --no-install-recommends "${missing[@]}")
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
"${as_root[@]}" apt-get update -qq
# What apt will install, and the room its packages say they take, before the install that
# asks nothing.
mapfile -t all < <(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null |
    sed -n 's/^Inst \([^ ]*\) .*/\1/p')
kib=0
if [ ${#all[@]} -gt 0 ]; then
    while read -r size; do kib=$((kib + size)); done < <(apt-cache show --no-all-versions \
        "${all[@]}" 2>/dev/null | sed -n 's/^Installed-Size: //p')
fi
echo "That is ${#all[@]} packages with what they need, about $((kib / 1024)) MiB once installed."
"${as_root[@]}" "${install[@]}"
