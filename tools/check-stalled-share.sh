#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: tools/check-stalled-share.sh BUILD_DIR. The program on a data.txt whose every call
# (stat, open, read, write, rename) takes 20 s, as on a share whose server stalls: strace
# delays the calls that name data.txt and nothing else. Under a private Xvfb, without a window
# manager:
#   start-up  the main window must be up within 4 s, and Exit (終了) must end the process
#             within 1 s although the reading still waits;
#   ＯＫ       the settings window's ＯＫ with the calls delayed from then on, then Exit: the
#             process must end within 1 s although the save still waits.
# Prints each figure; exits 1 when one is out of bounds.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
program=$build/src/app/korrivel
for tool in Xvfb xdotool strace; do
    command -v "$tool" >/dev/null || { echo "check-stalled-share: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    exec 2>/dev/null # the shell's notes on the processes it kills
    # The programs first: a tracer killed first may leave its program stopped behind it.
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/run"
cd "$work/run"
record='"w.log","ed",1,"a","b","c"," "'
failed=0

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# Waits up to 10 s for a visible window named $1; prints its id.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    return 1
}
# Whether process $1 has ended (gone, or a zombie waiting for its parent).
ended() { [ ! -d "/proc/$1" ] || [ "$(cut -d' ' -f3 "/proc/$1/stat")" = Z ]; }
# Clicks at $2,$3 in window $1, raised first.
click() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool windowraise "$1" mousemove $((X + $2)) $((Y + $3)) click 1
}
# Chooses 終了 in the main window $1 and prints how long the process $2 took to end, or fails.
exitTook() {
    local start
    start=$(now)
    click "$1" 392 8
    for _ in $(seq 100); do ended "$2" && break; sleep 0.01; done
    ended "$2" || return 1
    elapsed "$start" "$(now)"
}
verdict() { # name figure bound
    if [ -n "$2" ] && awk -v f="$2" -v b="$3" 'BEGIN { exit !(f < b) }'; then
        printf '  %-40s %6.2f s (bound %s s)\n' "$1" "$2" "$3"
    else
        printf '  %-40s %6s   (bound %s s) FAILED\n' "$1" "${2:-never}" "$3"
        failed=1
    fi
}
delayed=(-f -qq -o /dev/null -P data.txt -e trace=all -e inject=all:delay_enter=20000000)

echo "start-up on a data.txt that takes 20 s a call:"
printf '%s\r\n' "$record" >data.txt
start=$(now)
strace "${delayed[@]}" "$program" 2>"$work/start-up.log" &
tracer=$!
up=
main=$(window "Korrivel for Win95") && up=$(elapsed "$start" "$(now)")
traced=$(pgrep -P "$tracer") || traced=
pids=($traced "$tracer" "${pids[@]}")
verdict "main window up after" "$up" 4
# What the program and the tracer said, when the window never came.
[ -n "$up" ] || {
    echo "  the program: $(if [ -n "$traced" ]; then ps -o stat=,wchan= -p "$traced"; else echo ended; fi)"
    sed 's/^/  | /' "$work/start-up.log" | tail -20
}
took=
if [ -n "$main" ]; then
    sleep 0.3
    took=$(exitTook "$main" "$traced") || took=
fi
verdict "Exit ended the process after" "$took" 1

echo "ＯＫ on a data.txt that takes 20 s a call from then on:"
printf '%s\r\n' "$record" >data.txt
"$program" 2>/dev/null &
korrivel=$!
pids=("$korrivel" "${pids[@]}")
took=
if main=$(window "Korrivel for Win95"); then
    sleep 0.3
    click "$main" 180 8 # 設定
    if option=$(window "^Option$"); then
        sleep 0.3
        strace "${delayed[@]}" -p "$korrivel" 2>/dev/null &
        pids+=($!)
        sleep 1 # strace attached to every thread
        click "$option" 152 344 # ＯＫ
        sleep 0.5
        took=$(exitTook "$main" "$korrivel") || took=
    fi
fi
verdict "Exit ended the process after" "$took" 1
exit "$failed"
