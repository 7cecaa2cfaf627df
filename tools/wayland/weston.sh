# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
# shellcheck shell=bash disable=SC2034,SC2154 # row.sh sets what is used here and uses what is set
#
# weston's part of a check-wayland row (sourced by row.sh): weston 10's X11 backend inside
# Xvfb, keys and clicks by xdotool on Xvfb, its state through weston-debug (weston_scene.py);
# on an Xwayland row the program runs through weston's Xwayland. The notices go to the
# stand-in server.
needs weston Xvfb xdotool xdpyinfo foot import weston-debug
[ "$xwayland" = no ] || needs Xwayland
start_desktop() {
    notices
    start_xvfb -screen 0 1280x1024x24
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || skip "Xvfb did not answer on $DISPLAY: $(tail -1 "$work/xvfb.log")"
    local xwayland_option=() attempt
    [ "$xwayland" = no ] || xwayland_option=(--xwayland)
    # weston picks its Xwayland's display itself, and gives up at the first display whose
    # socket another X server (another row's, at the same moment) holds without a lock file
    # it can read: then it is started again, on a display that is free by then.
    for attempt in 1 2 3; do
        export WAYLAND_DISPLAY=kv-weston-$$-$attempt
        weston --backend=x11-backend.so --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
            --idle-time=0 --debug "${xwayland_option[@]}" >"$work/weston.log" 2>&1 &
        pids+=($!)
        compositor=$!
        for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || skip "weston did not start: $(tail -1 "$work/weston.log")"
        [ "$xwayland" = yes ] || break
        # It starts the server on the first client.
        for _ in $(seq 50); do grep -q 'xserver listening on display' "$work/weston.log" && break; sleep 0.1; done
        xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
        [ -z "$xdisplay" ] || break
        echo "$row: weston gave no Xwayland display (attempt $attempt): $(tail -1 "$work/weston.log")" >&2
        kill "$compositor" 2>/dev/null || true
        wait "$compositor" 2>/dev/null || true
        unset 'pids[-1]' # ended: its number is not to be killed again at the end
        sleep 1
    done
    if [ "$xwayland" = yes ]; then
        local stale
        stale=$(sed -n 's/.*failed to bind to \(\/tmp\/.X11-unix\/X[0-9]*\): Address already in use.*/\1/p' \
            "$work/weston.log" | tail -1)
        if [ -z "$xdisplay" ] && [ -n "$stale" ]; then
            if ss -xl 2>/dev/null | grep -qF " $stale "; then
                skip "weston's Xwayland stops at $stale, which another X server holds without a lock file"
            fi
            skip "weston's Xwayland stops at $stale, a socket that no lock file claims and nothing listens on (an X server killed without cleaning up leaves one): it can go"
        fi
        [ -n "$xdisplay" ] || skip "weston gave no Xwayland display: $(tail -1 "$work/weston.log")"
        program_env=(DISPLAY="$xdisplay")
        qpa=xcb
    fi
    sleep 2
    # Xvfb gives the keyboard to the window under the pointer: weston's.
    xdotool mousemove 1270 1010
    desktop_name="weston $(weston --version | sed 's/^weston //')"
}
keys() {
    local word
    for word in "$@"; do
        case $word in
        text:*) xdotool type --delay 20 "${word#text:}" ;;
        hold:*)
            local key=${word#hold:}
            xdotool keydown "${key%%:*}"
            sleep "$(awk "BEGIN { print ${key#*:} / 1000 }")"
            xdotool keyup "${key%%:*}"
            ;;
        press:*) xdotool keydown "${word#press:}" ;;
        release:*) xdotool keyup "${word#release:}" ;;
        pause:*) sleep "$(awk "BEGIN { print ${word#pause:} / 1000 }")" ;;
        *) xdotool key "$word" ;;
        esac
    done
}
# weston's scene graph, through weston-debug: the windows from the top down, as
# "TITLE X Y X2 Y2" (the outermost surface, with the drawn frame).
scene() { timeout 5 weston-debug scene-graph 2>/dev/null | python3 "$here/weston_scene.py" windows; }
windows() { scene | awk -F '\t' -v t="$1" '$1 == t' | wc -l; }
# weston tells no client which window has the keyboard; the one it activated last is on top.
focused() { scene | awk -F '\t' 'NR == 1 { print $1 }'; }
focus_window() { :; }
# A click on 終了, found in the alert's frame on the screen.
close_alert() {
    import -window root "$work/screen.png"
    local at
    # shellcheck disable=SC2046 # the frame's four numbers
    at=$(python3 "$here/weston_scene.py" end-button "$work/screen.png" \
        $(scene | awk -F '\t' '$1 == "Caution" { print $2, $3, $4, $5; exit }'))
    [ -n "$at" ] || {
        echo "the alert's 終了 not found on the screen (the scene: $(scene | tr '\t\n' ' ;'))" >>"$work/notes.txt"
        return 0
    }
    echo "終了 clicked at $at" >>"$work/steps.txt"
    # shellcheck disable=SC2086
    xdotool mousemove $at click 1
    xdotool mousemove 1270 1010
}
shot() { import -window root "$1"; }
choose() { choose_with_stand_in "$1"; }
start_terminal() { foot_terminal "$@"; }
