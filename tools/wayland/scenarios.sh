# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# The scenarios of check-wayland's rows (sourced by row.sh, which gives the helpers they use
# and the desktop's part). Each prints the row's line and sets right=yes when what it
# measured is right.
# shellcheck shell=bash disable=SC2034,SC2154 # row.sh sets what is used here and uses what is set

# typing: two instances watch a file each.
#   1. Typing across the first alert's opening and for twenty lines after: the editors started
#      (expected 0) and the lines the terminal got of those typed (the rest were swallowed).
#   2. A pause of 1.5 s, then Return: the editor starts once, where the alert has the keyboard.
#   3. Its notice was posted; a new terminal takes the focus and the notice is chosen: whether
#      the alert comes forward (the focus); then the alert is closed through the desktop and its
#      notice must be withdrawn.
#   4. A key held from before the second alert's opening until after it, released, and Return
#      at once: nothing may start.
# Wrong: an editor started by typing, Return after a pause not starting exactly one, a notice
# not posted or not withdrawn, the held key starting one, or the second alert not opening while
# the key was held (nothing measured).
scenario_typing() {
    # The first instance's check comes a minute after its Start, the second's 30 s later.
    step start a
    start_instance a 1
    start_a=$SECONDS
    sleep 29
    step start b
    start_instance b 2
    start_b=$SECONDS
    printf 'changed length\n' | tee -a "$work/a/watched.log" >>"$work/b/watched.log"

    # 1. Typing across the first alert's opening.
    step typing
    new_terminal typing-here "$work/typed.txt"
    lines_typed=0
    alert=no
    while [ $SECONDS -lt $((start_a + 100)) ]; do
        keys "text: a " Return
        lines_typed=$((lines_typed + 1))
        if [ "$(windows Caution)" -ge 1 ]; then
            alert=yes
            break
        fi
    done
    [ "$alert" = yes ] || {
        [ -z "${SHOTS:-}" ] || shot "$work/no-alert.png"
        echo "$row: no alert within the check interval" >&2
        exit 1
    }
    step alert a
    for _ in $(seq 20); do
        keys "text: a " Return
        lines_typed=$((lines_typed + 1))
    done
    sleep 1
    typing_editors=$(editors a)
    received=$(wc -l <"$work/typed.txt" 2>/dev/null || echo 0)
    alert_focus=$(alert_focused)
    extra=""
    if [ "$desktop" = sway ]; then
        read -r urgent app_id < <(tree alert) || true
        extra=" urgent=${urgent:-?} app-id=${app_id:-?}"
    fi

    # 2. A pause, then Return.
    step pause, Return
    sleep 1.5
    keys Return
    sleep 1.5
    enter_editors=$(($(editors a) - typing_editors))

    # 3. The notice: chosen while another window has the focus, then withdrawn with the alert.
    step notice
    notice_id=$(sed -n 's/^notify id=\([0-9]*\) .*body=changed \/ a \/ wayland$/\1/p' "$work/notifications.txt" | head -1)
    posted=no forward=no withdrawn=no
    if [ -n "$notice_id" ]; then
        posted=yes
        new_terminal other-terminal /dev/null
        choose "$notice_id" >/dev/null
        sleep 1.5
        [ "$(focused)" = Caution ] && forward=yes
        # Nothing covers the alert when it is closed.
        kill "$terminal"
        sleep 0.5
        step close
        close_alert
        # Taken down by the program, or already by the desktop as it was chosen.
        for _ in $(seq 30); do
            grep -q "^close id=$notice_id\$" "$work/notifications.txt" && {
                withdrawn=yes
                break
            }
            grep -q "^closed id=$notice_id " "$work/notifications.txt" && {
                withdrawn=by-desktop
                break
            }
            sleep 0.1
        done
    fi

    # 4. A key held across the second alert's opening, released, and Return at once.
    step held key
    new_terminal held-here "$work/held.txt"
    while [ $SECONDS -lt $((start_b + 52)) ]; do sleep 0.2; done
    watch_alert "$(windows Caution)" "$work/second-alert-at"
    hold=$((start_b + 68 - SECONDS))
    [ "$hold" -ge 4 ] || hold=4
    step hold "$hold" s
    keys "hold:a:$((hold * 1000))" Return
    released=$(now)
    step released
    sleep 2
    held_editors=$(editors b)
    kill "$watcher" 2>/dev/null || true
    held_across=no
    if [ -s "$work/second-alert-at" ] &&
        awk "BEGIN { exit !($(cat "$work/second-alert-at") < $released) }"; then
        held_across=yes
    fi

    if [ "$held_across" = no ]; then
        held_across="no (the second alert did not open while the key was held: nothing measured)"
    fi
    printf '%-14s typing: editors=%s lines=%s/%s alert-focused=%s%s | pause, Return: editors=%s | notice: posted=%s chosen-brings-forward=%s withdrawn=%s | held key: across-opening=%s editors=%s\n' \
        "$desktop_name" "$typing_editors" "$received" "$lines_typed" "$alert_focus" "$extra" \
        "$enter_editors" "$posted" "$forward" "$withdrawn" "$held_across" "$held_editors"
    notes
    if [ "$typing_editors" -eq 0 ] && [ "$enter_editors" -eq 1 ] && [ "$posted" = yes ] &&
        [ "$withdrawn" != no ] && [ "$held_across" = yes ] && [ "$held_editors" -eq 0 ] &&
        { [ "$row" != sway ] || [ "$app_id" = org.korrivel.korrivel ]; }; then
        right=yes
    fi
}

# One instance; its alert opens a minute after its Start, while a terminal has the focus.
start_one() {
    step start a
    start_instance a 1
    start_a=$SECONDS
    printf 'changed length\n' >>"$work/a/watched.log"
    new_terminal "$1" "$2"
}

# stall, stacking: lines of "a", Tab, " b" and Return typed into the terminal from 10 s before
# the alert's opening until twenty lines after it (the Tab and the space are what would move
# to 終了 and press it). With stall, the compositor is stopped for STALL_MS as the alert maps
# (SIGSTOP, SIGCONT): the late activation of a busy machine. With stacking, whether the alert
# is stacked above the terminal. Then the user turns to the alert, and after a 2 s pause
# Return on 確認 starts exactly one editor.
# Wrong: an editor started or the alert dismissed by the typing, Return after the pause not
# starting exactly one, the stall not made, the alert below the terminal.
scenario_stream() {
    start_one typing-here "$work/typed.txt"
    stall="-"
    if [ "$scenario" = stall ]; then
        [ -n "$xdisplay" ] || skip "no Xwayland display to watch the alert's map on"
        gcc -O1 -o "$work/map-stall" "$here/map_stall.c" -lxcb >"$work/gcc.log" 2>&1 ||
            skip "the stall tool did not build: $(head -1 "$work/gcc.log")"
        DISPLAY=$xdisplay "$work/map-stall" Caution "$compositor" "${STALL_MS:-800}" >"$work/stall.txt" 2>&1 &
        pids+=($!)
    fi
    while [ $SECONDS -lt $((start_a + 50)) ]; do sleep 0.2; done
    step typing
    lines_typed=0
    alert=no
    # Watched beside the typing, which must not wait on a stopped compositor's answer.
    watch_alert 0 "$work/alert-at"
    while [ $SECONDS -lt $((start_a + 100)) ]; do
        keys text:a Tab "text: b" Return
        lines_typed=$((lines_typed + 1))
        if [ -s "$work/alert-at" ]; then
            alert=yes
            break
        fi
    done
    kill "$watcher" 2>/dev/null || true
    [ "$alert" = yes ] || {
        echo "$row: no alert within the check interval" >&2
        exit 1
    }
    step alert
    for _ in $(seq 20); do
        keys text:a Tab "text: b" Return
        lines_typed=$((lines_typed + 1))
    done
    sleep 1
    [ -z "${SHOTS:-}" ] || shot "$work/after-typing.png"
    typing_editors=$(editors a)
    received=$(wc -l <"$work/typed.txt" 2>/dev/null || echo 0)
    dismissed=no
    [ "$(windows Caution)" -ge 1 ] || dismissed=yes
    alert_focus=$(alert_focused)
    stacked="-"
    [ "$scenario" != stacking ] || stacked=$(above Caution typing-here)
    if [ "$scenario" = stall ]; then
        stall=$(sed -n 's/^stopped \([0-9]*\) ms.*/\1ms-at-map/p' "$work/stall.txt")
        [ -n "$stall" ] || stall="not made: $(tail -1 "$work/stall.txt" 2>/dev/null)"
    fi
    step pause, Return
    enter_editors=$(pause_then_return a)
    printf '%s (%s) %s: editors=%s dismissed=%s alert-focused=%s lines=%s/%s stall=%s above-terminal=%s | 2 s pause, Return: editors=%s\n' \
        "$row" "$desktop_name" "$scenario" "$typing_editors" "$dismissed" "$alert_focus" \
        "$received" "$lines_typed" "$stall" "$stacked" "$enter_editors"
    notes
    if [ "$typing_editors" -eq 0 ] && [ "$dismissed" = no ] && [ "$enter_editors" = 1 ] &&
        { [ "$scenario" != stall ] || [ "${stall%ms-at-map}" != "$stall" ]; } &&
        { [ "$scenario" != stacking ] || [ "$stacked" = yes ]; }; then
        right=yes
    fi
}

# chord: the key a held from 10 s before the alert's opening until 5 s after it, Return
# pressed 1 s before its release (the first key still down), and Return again right after the
# release. Then, after a 2 s pause, Return on 確認 starts exactly one editor, whose window
# comes up over the alert (where the desktop tells the stacking: sway and GNOME).
# Wrong: an editor started or the alert dismissed by the chord, Return after the pause not
# starting exactly one or its window coming up under the alert, or the alert not opening
# before the Return during the hold (nothing measured).
scenario_chord() {
    start_one held-here "$work/held.txt"
    while [ $SECONDS -lt $((start_a + 50)) ]; do sleep 0.2; done
    watch_alert 0 "$work/alert-at"
    local hold=$(((start_a + 65 - SECONDS) * 1000))
    step chord, Return after "$hold" ms
    pressed=$(now)
    keys press:a "pause:$hold" Return pause:1000 release:a Return
    step released
    sleep 2
    chord_editors=$(editors a)
    kill "$watcher" 2>/dev/null || true
    across=no
    if [ -s "$work/alert-at" ] &&
        awk "BEGIN { exit !($(cat "$work/alert-at") < $pressed + $hold / 1000) }"; then
        across=yes
    else
        across="no (the alert did not open before the Return during the hold: nothing measured)"
    fi
    dismissed=no
    [ "$(windows Caution)" -ge 1 ] || dismissed=yes
    alert_focus=$(alert_focused)
    step pause, Return
    : >"$work/a/editor-window"
    enter_editors=$(pause_then_return a)
    # Where the desktop tells the stacking: the editor 確認 started comes up over the alert.
    local editor_above=-
    if [ "$enter_editors" = 1 ] && wait_for_windows stand-in-editor 1; then
        sleep 0.5
        editor_above=$(above stand-in-editor Caution)
        [ -z "${SHOTS:-}" ] || shot "$work/editor-and-alert.png"
    fi
    printf '%s (%s) chord: across-opening=%s editors=%s dismissed=%s alert-focused=%s | 2 s pause, Return: editors=%s editor-above-alert=%s\n' \
        "$row" "$desktop_name" "$across" "$chord_editors" "$dismissed" "$alert_focus" "$enter_editors" "$editor_above"
    notes
    # Where the desktop tells the stacking, only a window seen over the alert will do.
    local stacking_right=yes
    if [ "$tells_stacking" = yes ]; then
        [ "$editor_above" = yes ] || stacking_right=no
    else
        [ "$editor_above" != no ] || stacking_right=no
    fi
    if [ "$across" = yes ] && [ "$chord_editors" -eq 0 ] && [ "$dismissed" = no ] &&
        [ "$enter_editors" = 1 ] && [ "$stacking_right" = yes ]; then
        right=yes
    fi
}
