#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/soak_x11.sh BUILD_DIR [WM...]. The soak (bench/soak.cpp) through Qt's X11
# plugin on a private Xvfb: once with no window manager, then once under each window manager
# named that is installed (default: openbox). Each run takes a few minutes.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
wms=("$@")
[ ${#wms[@]} -gt 0 ] || wms=(openbox)
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

echo "X11, no window manager:"
"$build/bench/soak" -platform xcb
for wm in "${wms[@]}"; do
    command -v "$wm" >/dev/null || { echo "$wm is not installed: skipped"; continue; }
    "$wm" >"$work/$wm.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    sleep 2
    echo "X11, under $wm:"
    "$build/bench/soak" -platform xcb
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
done
