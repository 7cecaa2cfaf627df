#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-screen-reader.sh BUILD_DIR. Runs the program under Orca on Xvfb (openbox as the
# window manager, an xterm as the other program), works it from the keyboard alone and checks
# what Orca says at each step, from Orca's debug log; speech goes to speech-dispatcher's dummy
# output. About two minutes: the alert comes with the first check, a minute after Start.
# Needs the packages of packages/screen-reader.txt. KEEP=1 keeps the run's folder (Orca's log,
# the output of each program) and names it.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    if [ -n "${KEEP:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Everything the run writes stays in its folder: Orca's settings, speech-dispatcher's.
mkdir -p "$work/home/.config/speech-dispatcher" "$work/runtime" "$work/speechd"
chmod 700 "$work/runtime"
cat >"$work/home/.config/speech-dispatcher/speechd.conf" <<EOF
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "libao"
LogDir "$work/speechd"
EOF
# The dummy output still opens a sound device: libao's null one.
printf 'default_driver=null\n' >"$work/home/.libao"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

dbus-run-session -- /usr/bin/python3 "$here/screen_reader_check.py" "$build/src/app/korrivel" \
    "$work" 2> >(grep -v -e dbus-daemon -e 'cannot load font' >&2)
