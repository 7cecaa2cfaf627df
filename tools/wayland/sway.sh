# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
# shellcheck shell=bash disable=SC2034,SC2154 # row.sh sets what is used here and uses what is set
#
# sway's part of a check-wayland row (sourced by row.sh): sway 1.7 on its headless backend, keys
# by wtype, its state from its tree (sway_tree.py); on an Xwayland row the program runs through
# sway's own Xwayland. The notices go to the stand-in server.
needs sway swaymsg wtype foot grim
[ "$xwayland" = no ] || needs Xwayland

start_desktop() {
    notices
    # Every window floats, as on a desktop, but on a tiling row (sway as it comes); new windows
    # take the focus, as sway does.
    local floating='for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable'
    [ "$tiling" = no ] || floating=""
    cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x1024 position 0 0
$floating
xwayland enable
CONF
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    pids+=($!)
    compositor=$!
    for _ in $(seq 100); do
        compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null &&
            compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" >/dev/null && break
        sleep 0.1
    done
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1) || skip "sway did not start: $(tail -1 "$work/sway.log")"
    WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" | head -1)" .lock)
    export SWAYSOCK WAYLAND_DISPLAY
    unset DISPLAY
    if [ "$xwayland" = yes ]; then
        # sway's Xwayland display, as sway gives it to what it starts.
        swaymsg exec "printenv DISPLAY > '$work/xdisplay'" >/dev/null
        for _ in $(seq 50); do [ -s "$work/xdisplay" ] && break; sleep 0.1; done
        [ -s "$work/xdisplay" ] || skip "sway gave no Xwayland display"
        xdisplay=$(cat "$work/xdisplay")
        program_env=(DISPLAY="$xdisplay")
        qpa=xcb
    fi
    # A headless sway has no keyboard: one held for the whole run, so that the seat always has
    # one and the clients keep theirs between two wtype calls.
    wtype -s 6000000 -k F24 &
    pids+=($!)
    sleep 0.5
    local version
    version=$(sway --version | sed 's/^sway version //')
    if [ "$scenario" = typing ]; then desktop_name="$row $version"; else desktop_name="sway $version"; fi
}
# One wtype for all the words, so that a key pressed stays down until its release.
keys() {
    local word args=()
    for word in "$@"; do
        case $word in
        text:*) args+=("${word#text:}") ;;
        hold:*)
            local key=${word#hold:}
            args+=(-P "${key%%:*}" -s "${key#*:}" -p "${key%%:*}")
            ;;
        press:*) args+=(-P "${word#press:}") ;;
        release:*) args+=(-p "${word#release:}") ;;
        pause:*) args+=(-s "${word#pause:}") ;;
        *) args+=(-k "$word") ;;
        esac
    done
    wtype "${args[@]}"
}
# What sway's tree says: windows TITLE, focused, alert ("URGENT APP_ID" of the alert), rect PID.
tree() { swaymsg -t get_tree | python3 "$here/sway_tree.py" "$@"; }
windows() { tree windows "$1"; }
focused() { tree focused; }
above() { tree above "$1" "$2"; }
tells_stacking=yes
# Whether the main window of PID changes from one second to the next (its count runs).
ticking() {
    local at
    at=$(tree rect "$1" 'Korrivel for Win95')
    [ -n "$at" ] || return 0
    grim -g "$at" "$work/tick-1.png"
    sleep 1.5
    grim -g "$at" "$work/tick-2.png"
    ! cmp -s "$work/tick-1.png" "$work/tick-2.png"
}
focus_window() { swaymsg "[title=\"^$1\$\"${2:+ pid=$2}] focus" >/dev/null; }
close_alert() { swaymsg '[title="^Caution$"] kill' >/dev/null; }
choose() { choose_with_stand_in "$1"; }
start_terminal() { foot_terminal "$@"; }
shot() { grim "$1"; }
