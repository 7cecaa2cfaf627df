#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/soak_x11.sh BUILD_DIR [WM...] [-- SOAK_OPTION...]. The soak (bench/soak.cpp)
# through Qt's X11 plugin on a private Xvfb: once with no window manager, then once under each
# window manager named that is installed (default: openbox; none when only `--` follows
# BUILD_DIR). What follows `--` goes to each soak run (--cycles N, --limit BYTES); the script
# fails when a run does. With the default 10 000 cycles each run takes a few minutes.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
wms=()
options=()
separated=false
while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then
        separated=true
        shift
        options=("$@")
        break
    fi
    wms+=("$1")
    shift
done
[ ${#wms[@]} -gt 0 ] || $separated || wms=(openbox)
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

# Xvfb picks a free display itself and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
    echo "soak_x11: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
# A session bus of its own, as a desktop session has. Without one, libdbus would start one
# from the X display at each look for the bus (the notifier looks again at every notice), and
# what it keeps of each start would be counted as the alert's (see docs/MEASURED.md).
soak() { dbus-run-session -- "$build/bench/soak" -platform xcb "${options[@]}"; }

failed=0
echo "X11, no window manager:"
soak || failed=1
for wm in "${wms[@]}"; do
    command -v "$wm" >/dev/null || { echo "$wm is not installed: skipped"; continue; }
    "$wm" >"$work/$wm.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    sleep 2
    echo "X11, under $wm:"
    soak || failed=1
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
done
exit $failed
