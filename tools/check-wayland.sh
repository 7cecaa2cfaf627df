#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-wayland.sh BUILD_DIR
#
# Shows what the alert does on a Wayland desktop while another program holds the keyboard:
# the program runs on Qt's Wayland plugin under sway (headless), a foot terminal has the focus
# and is typed into with wtype across the check that finds a change and for twenty lines
# after the alert appears. A stand-in notification server of this script's own listens on a
# private session bus. It prints the lines that reached the terminal, the editors started,
# the alert's focused and urgent state and app id, and the notifications received. Exits
# non-zero when a key started the editor, no notification came, or the app id is not the
# desktop entry's. sway refuses to run as root: as root, everything runs as nobody.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --as-user ]; then
    work=$2
    program=$3
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null || true' EXIT
    export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"

    # The session bus: a daemon of our own that starts no service of the machine's.
    cat >"$work/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$work/run</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
CONF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
    DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    python3 "$here/notification_server.py" "$work/notifications.txt" >"$work/server.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do grep -q ready "$work/notifications.txt" 2>/dev/null && break; sleep 0.1; done

    # Every window floats, as on a desktop; new windows take the focus, as sway does.
    cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable
CONF
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null &&
            compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" >/dev/null && break
        sleep 0.1
    done
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1) || { echo "sway did not start" >&2; cat "$work/sway.log" >&2; exit 1; }
    WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" | head -1)" .lock)
    export SWAYSOCK WAYLAND_DISPLAY
    unset DISPLAY
    # A headless sway has no keyboard: one held for the whole run, so that the seat always
    # has one and the clients keep theirs between two wtype calls.
    wtype -s 600000 -k F24 &
    pids+=($!)
    sleep 0.5

    # What sway's tree says of a window. window NAME: whether one titled or with the app id
    # NAME exists; focused: the app id of the focused window; alert: "FOCUSED URGENT APP_ID" of
    # the alert.
    tree() {
        swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
views = [n for n in walk(json.load(sys.stdin)) if n.get("pid")]
yes = lambda b: "yes" if b else "no"
if sys.argv[1] == "window":
    sys.exit(0 if any(sys.argv[2] in (n.get("name"), n.get("app_id")) for n in views) else 1)
if sys.argv[1] == "focused":
    print(next((n.get("app_id") for n in views if n["focused"]), ""))
if sys.argv[1] == "alert":
    for n in views:
        if n.get("name") == "Caution":
            print(yes(n["focused"]), yes(n["urgent"]), n.get("app_id"))
            sys.exit(0)
    sys.exit(1)
' "$@"
    }
    # Waits up to 10 s for the window named NAME.
    wait_for_window() {
        for _ in $(seq 100); do
            tree window "$1" && return 0
            sleep 0.1
        done
        return 1
    }

    # The editor records each start; none may happen.
    mkdir -p "$work/watch"
    printf '#!/bin/sh\necho started >> "%s/editor-starts"\n' "$work" >"$work/editor"
    chmod +x "$work/editor"
    printf 'x\n' >"$work/watched.log"
    printf '"%s","%s",1,"changed","","wayland"," "\r\n' "$work/watched.log" "$work/editor" \
        >"$work/watch/data.txt"
    (cd "$work/watch" && QT_QPA_PLATFORM=wayland exec "$program" >"$work/program.log" 2>&1) &
    pids+=($!)
    wait_for_window 'Korrivel for Win95' || { echo "the main window never appeared" >&2; cat "$work/program.log" >&2; exit 1; }
    sleep 1 # mapped and drawn
    # Without a pointer device (none in a headless sway) the menu is used from the keyboard:
    # Alt goes to the menu bar, whose first item is スタート.
    wtype -k Alt_L
    sleep 0.3
    [ -z "${DEBUG:-}" ] || grim "$work/after-alt.png"
    wtype -k Return
    sleep 1
    [ -z "${DEBUG:-}" ] || { grim "$work/after-start.png"; [ "$DEBUG" != start ] || exit 0; }

    foot --app-id typing-here --title typing-here sh -c "stty -echo; cat > '$work/typed.txt'" \
        >"$work/foot.log" 2>&1 &
    pids+=($!)
    wait_for_window typing-here || { echo "the terminal never appeared" >&2; cat "$work/foot.log" >&2; exit 1; }
    sleep 1
    # A new window takes the focus: the terminal has it now.
    [ "$(tree focused)" = typing-here ] || { echo "the terminal does not hold the focus" >&2; exit 1; }

    printf 'changed length\n' >>"$work/watched.log"
    lines_typed=0
    alert=no
    # The check comes a minute after Start.
    deadline=$((SECONDS + 100))
    while [ $SECONDS -lt $deadline ]; do
        wtype ' a ' && wtype -k Return
        lines_typed=$((lines_typed + 1))
        if tree window Caution; then alert=yes; break; fi
    done
    [ "$alert" = yes ] || { echo "no alert within the check interval" >&2; exit 1; }
    for _ in $(seq 20); do
        wtype ' a ' && wtype -k Return
        lines_typed=$((lines_typed + 1))
    done
    sleep 1

    read -r focused urgent app_id < <(tree alert)
    received=$(wc -l <"$work/typed.txt" 2>/dev/null || echo 0)
    editors=0
    [ -f "$work/editor-starts" ] && editors=$(wc -l <"$work/editor-starts")
    notices=$(grep -c '^notify' "$work/notifications.txt" || true)
    printf 'sway     keys-in-terminal=%s/%s editors=%s alert-focused=%s urgent=%s app-id=%s notifications=%s\n' \
        "$received" "$lines_typed" "$editors" "$focused" "$urgent" "$app_id" "$notices"
    grep -v '^ready' "$work/notifications.txt" | sed 's/^/         /' || true
    [ "$editors" -eq 0 ] && [ "$notices" -ge 1 ] && [ "$app_id" = org.korrivel.korrivel ]
    exit
fi

build=$(cd "${1:?build folder}" && pwd)
program="$build/src/app/korrivel"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
for tool in sway foot wtype swaymsg dbus-daemon python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d)
# KEEP=1 keeps the folder with every log.
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    # nobody runs the program from the build folder.
    [ -x "$program" ] && setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x "$program" ||
        { echo "nobody cannot run $program" >&2; exit 2; }
fi
"${as_user[@]}" env -i PATH="$PATH" LANG=C.UTF-8 DEBUG="${DEBUG:-}" "$0" --as-user "$work" "$program"
