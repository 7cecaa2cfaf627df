#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-desktop.sh BUILD_DIR [WM...]   (window managers: openbox xfwm4 metacity)
#
# Shows, under real window managers on Xvfb, what the alert does while another program holds
# the keyboard: an xterm has the focus and is being typed into when the watched file changes.
# For each window manager it prints whether the alert is mapped, above the xterm (and in the
# above state), focused and flagged for attention, and whether the keys typed stayed in the
# xterm. Then the user turns to the alert (a click into it) and clicks 確認: the alert must
# leave the above state, and the stand-in editor's window must come up above it. Exits
# non-zero when the alert took the focus, was not above the xterm, was not flagged, a key
# started the editor, or the editor came up under the alert.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
shift
wms=("$@")
[ ${#wms[@]} -gt 0 ] || wms=(openbox xfwm4)
program="$build/src/app/korrivel"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }

# One display, window manager and program per window manager, run side by side: each waits a
# full minute for the first check.
# Prints the id of the window titled exactly TITLE once it exists; fails after 10 s.
window_named() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] && echo "$id"
}

# Runs in a subshell of its own, whose exit ends everything it started.
check() {
    local wm=$1
    # Global to this subshell, so that its exit trap still sees it.
    work=$(mktemp -d)
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

    # Xvfb picks a free display and says which.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    # xfwm4 reads its settings through xfconf, which needs a session bus: one of this check's
    # own, ended with it (dbus-run-session, when killed, leaves its daemon behind, parented to
    # init). Only the window manager is told of it: the program finds none, as before.
    dbus-daemon --session --nofork --nosyslog --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || { echo "$wm: the session bus did not start" >&2; return 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus") "$wm" >"$work/wm.log" 2>&1 &
    pids+=($!)
    sleep 2

    # The editor records each start (none may happen while the xterm is typed into) and shows
    # a window, as an editor does.
    printf '#!/bin/sh\necho started >> "%s/editor-starts"\nexec xterm -geometry 40x10+200+200 -title stand-in-editor -e sleep 60\n' \
        "$work" >"$work/editor"
    chmod +x "$work/editor"
    printf 'x\n' >"$work/watched.log"
    printf '"%s","%s",1,"changed","",""," "\r\n' "$work/watched.log" "$work/editor" >"$work/data.txt"

    (cd "$work" && QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1) &
    pids+=($!)
    local main term
    main=$(window_named 'Korrivel for Win95') || { echo "$wm: the main window never appeared" >&2; return 1; }
    sleep 1
    # スタート is the first item of the menu bar.
    xdotool mousemove --window "$main" 25 10 click 1
    sleep 1

    xterm -geometry 80x24+650+450 -title typing-here -e sh -c "stty -echo; cat > '$work/typed.txt'" &
    pids+=($!)
    term=$(window_named typing-here) || { echo "$wm: the xterm never appeared" >&2; return 1; }
    sleep 1
    # Focused as a user focuses it: a click into it.
    xdotool mousemove --window "$term" 60 60 click 1
    sleep 0.5
    [ $(($(xdotool getactivewindow 2>/dev/null || echo 0))) -eq $((term)) ] ||
        { echo "$wm: the xterm did not take the focus" >&2; return 1; }

    printf 'changed length\n' >>"$work/watched.log"
    # Type into the xterm across the moment of the check, about a minute after Start.
    local alert="" lines_typed=0
    for _ in $(seq 900); do
        xdotool type --delay 20 ' a ' && xdotool key Return
        lines_typed=$((lines_typed + 1))
        alert=$(xdotool search --name '^Caution$' 2>/dev/null | head -1 || true)
        [ -n "$alert" ] && break
        sleep 0.05
    done
    [ -n "$alert" ] || { echo "$wm: no alert within the check interval" >&2; return 1; }
    for _ in $(seq 20); do
        xdotool type --delay 20 ' a ' && xdotool key Return
        lines_typed=$((lines_typed + 1))
    done
    sleep 1

    local mapped=no above=no focused=no flagged=no
    xwininfo -id "$alert" | grep -q 'Map State: IsViewable' && mapped=yes
    # The window manager's stacking list runs from bottom to top.
    local stacking
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep '#' | sed 's/.*# //; s/,//g' || true)
    local pos=0 alert_pos=-1 term_pos=-1
    for id in $stacking; do
        [ $((id)) -eq $((alert)) ] && alert_pos=$pos
        [ $((id)) -eq $((term)) ] && term_pos=$pos
        pos=$((pos + 1))
    done
    [ "$alert_pos" -gt "$term_pos" ] && above=yes
    local active
    active=$(xdotool getactivewindow 2>/dev/null || echo 0)
    [ $((active)) -eq $((alert)) ] && focused=yes
    if xprop -id "$alert" _NET_WM_STATE | grep -q _NET_WM_STATE_DEMANDS_ATTENTION ||
        xprop -id "$alert" WM_HINTS | grep -qi urgency; then
        flagged=yes
    fi
    [ -z "${DEBUG:-}" ] || xprop -id "$alert" >&2
    local received editors=0
    received=$(wc -l <"$work/typed.txt" 2>/dev/null || echo 0)
    [ -f "$work/editor-starts" ] && editors=$(wc -l <"$work/editor-starts")

    local above_state=no
    xprop -id "$alert" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && above_state=yes

    # The user turns to the alert: a click on its middle text (Label2), then on 確認 (Command1),
    # at their places in pixels.
    xdotool mousemove --window "$alert" 276 160 click 1
    sleep 0.5
    local dropped=yes
    xprop -id "$alert" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && dropped=no
    xdotool mousemove --window "$alert" 152 340 click 1
    local editor_window="" editor_above=no
    editor_window=$(window_named stand-in-editor) || true
    sleep 1
    if [ -n "$editor_window" ]; then
        local editor_pos=-1
        pos=0
        alert_pos=-1
        stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | grep '#' | sed 's/.*# //; s/,//g' || true)
        for id in $stacking; do
            [ $((id)) -eq $((alert)) ] && alert_pos=$pos
            [ $((id)) -eq $((editor_window)) ] && editor_pos=$pos
            pos=$((pos + 1))
        done
        [ "$editor_pos" -gt "$alert_pos" ] && editor_above=yes
    fi

    printf '%-8s mapped=%s above=%s above-state=%s focused=%s flagged=%s keys-in-xterm=%s/%s editors=%s\n' \
        "$wm" "$mapped" "$above" "$above_state" "$focused" "$flagged" "$received" "$lines_typed" "$editors"
    printf '%-8s after a click: above-state-dropped=%s; 確認: editor-window=%s editor-above-alert=%s\n' \
        "$wm" "$dropped" "$([ -n "$editor_window" ] && echo yes || echo no)" "$editor_above"
    [ "$mapped" = yes ] && [ "$above" = yes ] && [ "$focused" = no ] && [ "$flagged" = yes ] &&
        [ "$editors" -eq 0 ] && [ "$received" -eq "$lines_typed" ] && [ "$dropped" = yes ] &&
        [ "$editor_above" = yes ]
}

# shellcheck source=tools/progress.sh
. "$(dirname "$0")/progress.sh"
echo "check-desktop: ${wms[*]} side by side on Xvfb; each waits a minute for the first check"
started=$SECONDS
# shellcheck disable=SC2317 # called by progress_start
waiting() { echo "check-desktop: waiting for the alerts, $((SECONDS - started)) s so far"; }
progress_start 15 waiting
status=0
results=()
for wm in "${wms[@]}"; do
    command -v "$wm" >/dev/null || { echo "$wm is not installed" >&2; status=1; continue; }
    out=$(mktemp)
    (check "$wm") >"$out" 2>&1 &
    results+=("$!:$out")
done
for entry in "${results[@]}"; do
    pid=${entry%%:*}
    out=${entry#*:}
    wait "$pid" || status=1
    cat "$out"
    rm -f "$out"
done
progress_stop
exit $status
