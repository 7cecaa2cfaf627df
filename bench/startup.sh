#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/startup.sh BUILD_DIR [RUNS]. Under a private Xvfb, without a window manager and
# then under openbox: the time from process start to the first frame painted into the window
# (bench/first_frame.py, by X Damage), the processor time and the peak memory until then, of
# korrivel and of a minimal Qt Widgets program with an ASCII and with a Japanese Mincho label,
# started interleaved, in an order that turns each run; each figure as the ratio of korrivel
# to the minimal program over the runs, with its 95 % interval. Then the event-loop wakeups of korrivel over 30 s
# while ticking and 30 s while stopped.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-90}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
# Whatever stops the run says where; a failed measurement says why (see frame()).
trap 'echo "startup: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
# Xvfb takes a display no other server holds and writes its number once it listens: a number
# guessed from lock files may be one another server has just taken, or one that is not ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "startup: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
cp "$here/docs/sample-data.txt" "$work/data.txt"
cd "$work"

# One measurement; when it fails, the line says which program, under what, and first_frame's
# reason (the program's exit status and last words, or that it drew nothing in time).
wm_name="no window manager"
frame() {
  local out
  if ! out=$("$here/bench/first_frame.py" "$@" 2>"$work/frame.err"); then
    echo "startup: a run of ${*:2} failed ($wm_name): $(cat "$work/frame.err")" >&2
    return 1
  fi
  echo "$out"
}
korrivel() { frame "Korrivel for Win95" "$build/src/app/korrivel"; }
ascii() { frame "Minimal Qt" "$build/bench/minimal_qt"; }
japanese() { frame "Minimal Qt" "$build/bench/minimal_qt" --japanese; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
# Columns A and B of "k a j" lines, one line a run: the geometric mean of the runs' ratios
# A / B and its 95 % interval.
ratio() {
  awk -v a="$1" -v b="$2" '{ l = log($a / $b); s += l; ss += l * l; n++ }
    END { m = s / n; sd = sqrt((ss - n * m * m) / (n - 1)); h = 1.96 * sd / sqrt(n)
          printf "%.3f (95 %% interval %.3f-%.3f)", exp(m), exp(m - h), exp(m + h) }' "$3"
}

# Per run one line of each figure, korrivel, ASCII and Japanese in turn: times.txt the first
# frame, memory.txt the peak memory, cpu.txt the processor time until the first frame.
measure() {
  local label=$1 i k a j kt km kc at am ac jt jm jc
  : >times.txt; : >memory.txt; : >cpu.txt
  korrivel >/dev/null; ascii >/dev/null; japanese >/dev/null # warm the caches
  for i in $(seq "$runs"); do
    case $((i % 3)) in
    0) k=$(korrivel); a=$(ascii); j=$(japanese) ;;
    1) a=$(ascii); j=$(japanese); k=$(korrivel) ;;
    2) j=$(japanese); k=$(korrivel); a=$(ascii) ;;
    esac
    read -r kt km kc <<<"$k"; read -r at am ac <<<"$a"; read -r jt jm jc <<<"$j"
    echo "$kt $at $jt" >>times.txt; echo "$km $am $jm" >>memory.txt; echo "$kc $ac $jc" >>cpu.txt
  done
  echo "$label, $runs runs interleaved (medians: first frame, peak memory, processor time):"
  local column
  for column in "1 korrivel" "2 minimal Qt, ASCII label" "3 minimal Qt, Japanese Mincho label"; do
    local c=${column%% *}
    printf '  %-34s %7s ms %8s KiB %7s ms\n' "${column#* }" "$(cut -d' ' -f"$c" times.txt | median)" \
      "$(cut -d' ' -f"$c" memory.txt | median)" "$(cut -d' ' -f"$c" cpu.txt | median)"
  done
  local b name
  for b in "2 ASCII" "3 Japanese"; do
    name=${b#* }
    echo "  korrivel / minimal $name, geometric mean of the runs' ratios:"
    echo "    first frame    $(ratio 1 "${b%% *}" times.txt)"
    echo "    processor time $(ratio 1 "${b%% *}" cpu.txt)"
    echo "    peak memory    $(ratio 1 "${b%% *}" memory.txt)"
  done
}

measure "no window manager"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
wm_name=openbox
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
if ! kill -0 "$wm" 2>/dev/null; then
  echo "startup: openbox did not start:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi
measure "openbox"
kill "$wm"; wait "$wm" 2>/dev/null || true
wm=
wm_name="no window manager"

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
