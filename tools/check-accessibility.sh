#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-accessibility.sh BUILD_DIR. Starts the program on Xvfb with an AT-SPI bus and
# prints what a screen reader gets (tools/atspi_probe.py). Takes a minute: the alert comes
# with the first check. Needs at-spi2-core and python3-pyatspi.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
# shellcheck source=tools/progress.sh
. "$here/progress.sh"
echo "check-accessibility: the program on Xvfb under AT-SPI; the alert comes with the first check, a minute on"
started=$SECONDS
# shellcheck disable=SC2317 # called by progress_start
waiting() { echo "check-accessibility: $((SECONDS - started)) s so far"; }
progress_start 15 waiting
printf 'x\n' >"$work/watched.log"
printf '"%s","/bin/true",1,"ログが更新されました","","確認してください"," "\r\n' \
    "$work/watched.log" >"$work/data.txt"
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 1
    cd "$1"
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$2/src/app/korrivel" >program.log 2>&1 &
    program=$!
    /usr/bin/python3 "$3/atspi_probe.py" "$1/watched.log"
    status=$?
    kill $program
    exit $status
' check "$work" "$build" "$here" 2> >(grep -v dbus-daemon >&2)
