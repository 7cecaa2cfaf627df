#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/startup.sh BUILD_DIR [RUNS]. Under a private Xvfb: the median start-up time
# (process start to its window mapped) and peak memory of korrivel and of a minimal Qt Widgets
# program, started alternately; then the event-loop wakeups of korrivel over 30 s while
# ticking and 30 s while stopped.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-15}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
n=90
while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cp "$here/docs/sample-data.txt" "$work/data.txt"
cd "$work"

now_ms() { date +%s%3N; }

# Starts PROGRAM [ARG], waits for a viewable window titled TITLE, prints "ms kib", stops it.
measure() {
  local program=$1 title=$2 start pid elapsed hwm
  start=$(now_ms)
  "$program" ${3:+"$3"} >/dev/null 2>&1 &
  pid=$!
  until xwininfo -name "$title" 2>/dev/null | grep -q IsViewable; do :; done
  elapsed=$(( $(now_ms) - start ))
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$elapsed $hwm"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

: >korrivel.txt; : >minimal.txt; : >japanese.txt
measure "$build/src/app/korrivel" "Korrivel for Win95" >/dev/null # warm the caches
measure "$build/bench/minimal_qt" "Minimal Qt" --japanese >/dev/null
for _ in $(seq "$runs"); do
  measure "$build/src/app/korrivel" "Korrivel for Win95" >>korrivel.txt
  measure "$build/bench/minimal_qt" "Minimal Qt" >>minimal.txt
  measure "$build/bench/minimal_qt" "Minimal Qt" --japanese >>japanese.txt
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
k_ms=$(cut -d' ' -f1 korrivel.txt | median); k_kb=$(cut -d' ' -f2 korrivel.txt | median)
m_ms=$(cut -d' ' -f1 minimal.txt | median); m_kb=$(cut -d' ' -f2 minimal.txt | median)
j_ms=$(cut -d' ' -f1 japanese.txt | median); j_kb=$(cut -d' ' -f2 japanese.txt | median)
echo "medians of $runs runs, started alternately:"
printf '  %-34s %6s ms %8s KiB\n' "korrivel" "$k_ms" "$k_kb" \
  "minimal Qt, ASCII label" "$m_ms" "$m_kb" "minimal Qt, Japanese Mincho label" "$j_ms" "$j_kb"
echo "  korrivel / minimal ASCII:    start-up $(ratio "$k_ms" "$m_ms"), memory $(ratio "$k_kb" "$m_kb")"
echo "  korrivel / minimal Japanese: start-up $(ratio "$k_ms" "$j_ms"), memory $(ratio "$k_kb" "$j_kb")"

# Wakeups: the process leaving a sleep. Every system call it makes is traced; calls closer than
# 200 ms to the one before belong to the same wakeup.
"$build/src/app/korrivel" >/dev/null 2>&1 &
pid=$!
until xwininfo -name "Korrivel for Win95" 2>/dev/null | grep -q IsViewable; do :; done
sleep 1
wakeups() {
  timeout -s INT 30 strace -f -qq -ttt -o "$work/$1.trace" -p "$pid" || true
  # Lines strace prints on attaching and detaching are not the program waking up.
  { grep -vE "restart_syscall|<detached" "$work/$1.trace" || true; } |
  awk '{ t = ($1 ~ /^[0-9]+\./) ? $1 : $2; if (n == 0 || t - last > 0.2) n++; last = t }
       END { print n + 0 }'
}
stopped=$(wakeups stopped)
window=$(xdotool search --name "Korrivel for Win95" | head -n1)
# スタート is the first item of the menu bar.
xdotool mousemove --window "$window" 20 8 click 1
sleep 1
ticking=$(wakeups ticking)
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "event-loop wakeups over 30 s: stopped ${stopped}, ticking ${ticking}"
