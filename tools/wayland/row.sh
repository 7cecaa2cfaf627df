#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: row.sh ROW WORK PROGRAM   (run by check-wayland.sh, as an ordinary user)
#
# One row of `make check-wayland`: DESKTOP[-xwayland|-tiling][-SCENARIO]. The desktop starts headless
# with a session bus of its own (its part is DESKTOP.sh beside this file; plasma's is kwin.sh),
# the program runs on Qt's Wayland plugin, or on its X11 plugin through the desktop's Xwayland,
# and a terminal holds the focus while it is typed into; scenarios.sh has the scenarios.
# Prints one line of what it measured; exits 0 when that is right, 1 when not, and 77 after
# "ROW skipped: why" when the row cannot run here. WORK is the row's own folder.
# shellcheck disable=SC2034,SC2317 # what the desktop's part reads, and the functions it calls
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
row=$1
work=$2
program=$3
pids=()
xdisplay=""
compositor=""
# What is left of an X server of ours that ended without cleaning up: its lock and socket.
# shellcheck disable=SC2317 # called by the trap
stale_x() {
    local lock="/tmp/.X${xdisplay#:}-lock"
    [ -n "$xdisplay" ] && [ -O "$lock" ] || return 0
    kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null || rm -f "$lock" "/tmp/.X11-unix/X${xdisplay#:}"
}
# A compositor stopped by the stall tool when the row ended must not stay stopped.
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    [ -z "$compositor" ] || kill -CONT "$compositor" 2>/dev/null || true
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    stale_x
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
skip() {
    printf '%s skipped: %s\n' "$row" "$*"
    exit 77
}
needs() {
    local tool
    for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}
now() { date +%s.%N; }

desktop=${row%%-*}
rest=${row#"$desktop"}
xwayland=no
case $rest in -xwayland*)
    xwayland=yes
    rest=${rest#-xwayland}
    ;;
esac
# sway's own default: windows tile, and only dialogs float (over every tiled window).
tiling=no
case $desktop$rest in sway-tiling*)
    tiling=yes
    rest=${rest#-tiling}
    ;;
esac
scenario=${rest#-}
scenario=${scenario:-typing}
case $desktop in
sway | gnome | weston) part=$desktop ;;
kwin | plasma) part=kwin ;;
*) part="" ;;
esac
case $scenario in typing | stall | chord | stacking) ;; *) part="" ;; esac
[ -n "$part" ] || {
    echo "no row $row" >&2
    exit 2
}

# The session bus: a daemon of our own that starts no service of the machine's.
cat >"$work/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$work/run</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
<allow eavesdrop="true"/></policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
# Either the stand-in server or, where the desktop brings its own, a watch on the bus.
notices() {
    python3 "$here/notification_server.py" "$@" "$work/notifications.txt" >"$work/server.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q ready "$work/notifications.txt" 2>/dev/null && break; sleep 0.1; done
}
choose_with_stand_in() {
    dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
        /org/freedesktop/Notifications org.korrivel.StandIn.Choose "uint32:$1" string:
}
foot_terminal() {
    foot --app-id "$1" --title "$1" sh -c "stty -echo; cat > '$2'" >>"$work/terminal.log" 2>&1 &
    pids+=($!)
    terminal=$!
}
# An X display that is free, found by the server itself as it starts (other programs start
# X servers too): Xvfb ARGS... on it, its name in $DISPLAY.
start_xvfb() {
    rm -f "$work/xvfb.display"
    Xvfb -displayfd 3 "$@" -nolisten tcp 3>"$work/xvfb.display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
    [ -s "$work/xvfb.display" ] || skip "Xvfb did not start: $(tail -1 "$work/xvfb.log")"
    DISPLAY=":$(head -1 "$work/xvfb.display")"
    export DISPLAY
}

# Each desktop's part gives: start_desktop (sets $compositor and $desktop_name; on an Xwayland
# row $xdisplay and program_env); keys WORD... (a key name; text:S; hold:KEY:MS;
# press:KEY and release:KEY; pause:MS); windows TITLE (how many windows have that title);
# focused (the focused window's title, "?" where the desktop cannot say); focus_window TITLE
# [PID]; close_alert; choose NOTICE_ID; start_terminal TITLE FILE (a terminal writing what it
# gets into FILE, its pid in $terminal); and may give ticking PID (whether the program's count
# runs), above TITLE OTHER (yes when TITLE is stacked above OTHER; then tells_stacking=yes)
# and shot FILE.
qpa=wayland
desktop_name=$row
program_env=()
ticking() { :; }
above() { echo "?"; }
tells_stacking=no # a desktop whose part gives above sets it
shot() { :; }
# shellcheck source=/dev/null
. "$here/$part.sh"
# A step that fails says which.
set -E
trap 'echo "$row: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
start_desktop

# Waits up to 10 s for COUNT windows titled TITLE.
wait_for_windows() {
    for _ in $(seq 100); do
        [ "$(windows "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
# An instance of the program in its own folder, with its own watched file and an editor
# that records each start; the notice's body names the instance.
start_instance() {
    local dir="$work/$1"
    mkdir -p "$dir"
    # Once the row asks for it (a file editor-window), the editor shows a window, as an
    # editor does, titled stand-in-editor.
    printf '#!/bin/sh\necho started >> "%s/editor-starts"\n[ ! -e "%s/editor-window" ] || exec foot -T stand-in-editor sleep 30\n' \
        "$dir" "$dir" >"$dir/editor"
    chmod +x "$dir/editor"
    printf 'x\n' >"$dir/watched.log"
    printf '"%s","%s",1,"changed","%s","wayland"," "\r\n' "$dir/watched.log" "$dir/editor" "$1" \
        >"$dir/data.txt"
    # WAYLAND_LOG=1: the program's Wayland messages in its log.
    (cd "$dir" && exec env "${program_env[@]}" ${WAYLAND_LOG:+WAYLAND_DEBUG=client} QT_QPA_PLATFORM="$qpa" \
        "$program" >"$dir/program.log" 2>&1) &
    pids+=($!)
    local pid=$!
    wait_for_windows 'Korrivel for Win95' "$2" ||
        { echo "$row: the main window never appeared" >&2; cat "$dir/program.log" >&2; exit 1; }
    sleep 1 # mapped and drawn
    if ! terminal_has_focus 'Korrivel for Win95'; then
        echo "the main window $1 did not get the focus by itself (the focus: $(focused))" >>"$work/notes.txt"
        focus_window 'Korrivel for Win95' "$pid"
        sleep 0.5
    fi
    # Without a pointer the menu is used from the keyboard: Alt goes to the menu bar, whose
    # first item is スタート. Where the desktop can show whether the count runs, a Start
    # whose keys were lost (Xwayland takes each of wtype's keymaps anew) is tried again;
    # once started, スタート is disabled and Alt, Return would choose 中断 instead.
    for _ in 1 2 3; do
        keys Alt_L
        sleep 0.3
        keys Return
        ticking "$pid" && break
        echo "Start of $1 tried again" >>"$work/notes.txt"
    done
    sleep 0.5
    [ -z "${SHOTS:-}" ] || shot "$work/$1-after-start.png"
}
editors() { if [ -f "$work/$1/editor-starts" ]; then wc -l <"$work/$1/editor-starts"; else echo 0; fi; }
terminal_has_focus() {
    for _ in $(seq 30); do
        case $(focused) in "$1" | "?") return 0 ;; esac
        sleep 0.1
    done
    return 1
}
# A new terminal: where the desktop does not give it the focus, it is given it.
new_terminal() {
    start_terminal "$1" "$2"
    wait_for_windows "$1" 1 || { echo "$row: the terminal $1 never appeared" >&2; exit 1; }
    sleep 0.5
    terminal_has_focus "$1" && return 0
    echo "$1 did not get the focus by itself (the focus: $(focused))" >>"$work/notes.txt"
    focus_window "$1"
    terminal_has_focus "$1" || { echo "$row: the terminal $1 does not take the focus" >&2; exit 1; }
}
step() { echo "$(now) $*" >>"$work/steps.txt"; }
# Whether the first alert has opened: it may be gone already, closed by the keys it took, but
# its notice or its map (in the stall rows) stay.
first_alert_opened() {
    [ "$(windows Caution)" -ge 1 ] || grep -q '^notify ' "$work/notifications.txt" ||
        [ -s "$work/stall.txt" ]
}
# In the background: the time at which more than BEFORE alerts are open, into FILE; with
# BEFORE 0, at which the first alert opened.
watch_alert() {
    (
        if [ "$1" -eq 0 ]; then
            until first_alert_opened; do sleep 0.1; done
        else
            while [ "$(windows Caution)" -le "$1" ]; do sleep 0.1; done
        fi
        now >"$2"
    ) &
    watcher=$!
    pids+=("$watcher")
}
alert_focused() {
    local focus
    focus=$(focused)
    case $focus in "?") echo "?" ;; Caution) echo yes ;; *) echo no ;; esac
}
# The user turns to the alert (its taskbar entry, where it has not the focus), waits 2 s and
# presses Return on 確認: how many editors instance INSTANCE started then ("-" with no alert).
pause_then_return() {
    if [ "$(windows Caution)" -lt 1 ]; then
        echo -
        return
    fi
    if [ "$(alert_focused)" = no ]; then
        echo "the alert had not the focus before the pause: given it" >>"$work/notes.txt"
        focus_window Caution
    fi
    local before
    before=$(editors "$1")
    sleep 2
    keys Return
    sleep 1.5
    echo $(($(editors "$1") - before))
}
notes() {
    grep -v '^ready' "$work/notifications.txt" | sed 's/^/               /' || true
    sed 's/^/               /' "$work/notes.txt" 2>/dev/null || true
}

# shellcheck source=/dev/null
. "$here/scenarios.sh"
right=no
case $scenario in
typing) scenario_typing ;;
stall | stacking) scenario_stream ;;
chord) scenario_chord ;;
esac
[ "$right" = no ] || exit 0
exit 1
