#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: check-wayland.sh BUILD_DIR [ROW...]
#   rows: sway sway-xwayland kwin plasma gnome weston (all of them by default)
#
# Shows what the alert does on the desktops users run while another program holds the keyboard.
# Each row starts its desktop headless, with a session bus of its own:
#   sway           sway 1.7 (headless backend), the program on Qt's Wayland plugin, keys by wtype
#   sway-xwayland  the same sway, the program on Qt's X11 plugin through sway's Xwayland
#   kwin           kwin_wayland --virtual, keys and clicks through its fake-input protocol
#                  (kwin_keys.c), its state through KWin scripts on its D-Bus
#   plasma         the same kwin with plasmashell, whose notice popup is clicked
#   gnome          gnome-shell --headless with a virtual monitor, keys through
#                  org.gnome.Mutter.RemoteDesktop, its state through its Eval (unsafe mode)
#                  (gnome_shell_probe.py)
#   weston         weston's X11 backend inside Xvfb, keys and clicks by xdotool, its state
#                  through weston-debug
# The notices go to the desktop's own notification service where it has one that runs headless
# (Plasma's, GNOME Shell's), watched on the bus; otherwise to a stand-in server of this
# script's own (notification_server.py). SHOTS=1 keeps screenshots, WAYLAND_LOG=1 the
# program's Wayland messages, KEEP=1 every row's folder.
#
# Two instances of the program watch a file each; a terminal has the focus and is typed into.
#   1. Typing across the first alert's opening and for twenty lines after: the editors started
#      (expected 0) and the lines the terminal got of those typed (the rest were swallowed).
#   2. A pause of 1.5 s, then Return: the editor starts once, where the alert has the keyboard.
#   3. Its notice was posted; a new terminal takes the focus and the notice is chosen: whether
#      the alert comes forward (the focus); then the alert is closed through the desktop and its
#      notice must be withdrawn.
#   4. A key held from before the second alert's opening until after it, released, and Return
#      at once: nothing may start.
# A row prints one line of these, then the notices' log. Exits non-zero on a wrong result (an
# editor started by typing, Return after a pause not starting exactly one, a notice not posted
# or not withdrawn, the held key starting one) or when the second alert did not open while the
# key was held (nothing measured); a desktop that cannot run here prints "skipped: why". Desktops refuse to run as root: as root, everything runs as nobody.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
all_rows=(sway sway-xwayland kwin plasma gnome weston)

if [ "${1:-}" = --row ]; then
    row=$2
    work=$3
    program=$4
    pids=()
    xdisplay=""
    # What is left of an X server of ours that ended without cleaning up: its lock and socket.
    # shellcheck disable=SC2317 # called by the trap
    stale_x() {
        local lock="/tmp/.X${xdisplay#:}-lock"
        [ -n "$xdisplay" ] && [ -O "$lock" ] || return 0
        kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null || rm -f "$lock" "/tmp/.X11-unix/X${xdisplay#:}"
    }
    trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; stale_x' EXIT
    export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    skip() {
        printf '%-14s skipped: %s\n' "$row" "$*"
        exit 0
    }
    now() { date +%s.%N; }

    # The session bus: a daemon of our own that starts no service of the machine's.
    cat >"$work/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:dir=$work/run</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
<allow eavesdrop="true"/></policy>
</busconfig>
CONF
    dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" &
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
    qpa=wayland
    desktop_name=$row

    # Each desktop gives: start_desktop; keys WORD... (a key name, text:S, hold:KEY:MS); windows
    # TITLE (how many windows have that title); focused (the focused window's title);
    # focus_window TITLE [PID]; close_alert; choose NOTICE_ID; start_terminal TITLE FILE (a
    # terminal writing what it gets into FILE, its pid in $terminal).
    foot_terminal() {
        foot --app-id "$1" --title "$1" sh -c "stty -echo; cat > '$2'" >>"$work/terminal.log" 2>&1 &
        pids+=($!)
        terminal=$!
    }
    # Whether the program of PID has started counting; where a desktop cannot say, yes.
    ticking() { :; }
    case $row in
    sway | sway-xwayland)
        for tool in sway swaymsg wtype foot; do
            command -v "$tool" >/dev/null || skip "$tool is not installed"
        done
        [ "$row" = sway ] || command -v Xwayland >/dev/null || skip "Xwayland is not installed"
        start_desktop() {
            notices
            # Every window floats, as on a desktop; new windows take the focus, as sway does.
            cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable
xwayland enable
CONF
            WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
                sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 100); do
                compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null &&
                    compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" >/dev/null && break
                sleep 0.1
            done
            SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -1) || skip "sway did not start: $(tail -1 "$work/sway.log")"
            WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*.lock" | head -1)" .lock)
            export SWAYSOCK WAYLAND_DISPLAY
            unset DISPLAY
            if [ "$row" = sway-xwayland ]; then
                # sway's Xwayland display, as sway gives it to what it starts.
                swaymsg exec "printenv DISPLAY > '$work/xdisplay'" >/dev/null
                for _ in $(seq 50); do [ -s "$work/xdisplay" ] && break; sleep 0.1; done
                [ -s "$work/xdisplay" ] || skip "sway gave no Xwayland display"
                xdisplay=$(cat "$work/xdisplay")
                program_env=(DISPLAY="$xdisplay")
                qpa=xcb
            fi
            # A headless sway has no keyboard: one held for the whole run, so that the seat
            # always has one and the clients keep theirs between two wtype calls.
            wtype -s 6000000 -k F24 &
            pids+=($!)
            sleep 0.5
            desktop_name="$row $(sway --version | sed 's/^sway version //')"
        }
        keys() {
            local word
            for word in "$@"; do
                case $word in
                text:*) wtype "${word#text:}" ;;
                hold:*)
                    local key=${word#hold:}
                    wtype -P "${key%%:*}" -s "${key#*:}" -p "${key%%:*}"
                    ;;
                *) wtype -k "$word" ;;
                esac
            done
        }
        # What sway's tree says: windows TITLE, focused, or alert ("URGENT APP_ID" of the alert).
        tree() {
            swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
views = [n for n in walk(json.load(sys.stdin)) if n.get("pid")]
if sys.argv[1] == "windows":
    print(sum(1 for n in views if n.get("name") == sys.argv[2]))
if sys.argv[1] == "focused":
    print(next((n.get("name") for n in views if n["focused"]), ""))
if sys.argv[1] == "alert":
    for n in views:
        if n.get("name") == "Caution":
            print("yes" if n["urgent"] else "no", n.get("app_id") or
                  n.get("window_properties", {}).get("class"))
' "$@"
        }
        windows() { tree windows "$1"; }
        focused() { tree focused; }
        # Whether the main window of PID changes from one second to the next (its count runs).
        ticking() {
            local at
            at=$(swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
for n in walk(json.load(sys.stdin)):
    if n.get("pid") == int(sys.argv[1]) and n.get("name") == "Korrivel for Win95":
        r = n["rect"]
        print("%d,%d %dx%d" % (r["x"], r["y"], r["width"], r["height"]))
' "$1")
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
        ;;
    kwin | plasma)
        for tool in kwin_wayland weston-terminal gcc wayland-scanner; do
            command -v "$tool" >/dev/null || skip "$tool is not installed"
        done
        protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
        [ -f "$protocol" ] || skip "no $protocol (plasma-wayland-protocols)"
        activities=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
        [ "$row" = kwin ] || { command -v plasmashell >/dev/null && [ -x "$activities" ]; } ||
            skip "plasmashell or kactivitymanagerd is not installed"
        start_desktop() {
            if [ "$row" = kwin ]; then notices; else notices --watch; fi
            # The keys go in through kwin's fake-input protocol, which kwin grants only to a
            # program whose desktop entry asks for it.
            wayland-scanner client-header "$protocol" "$work/fake-input.h"
            wayland-scanner private-code "$protocol" "$work/fake-input.c"
            gcc -O1 -I"$work" -o "$work/kwin-keys" "$here/kwin_keys.c" "$work/fake-input.c" \
                -lwayland-client >"$work/gcc.log" 2>&1 || skip "the key tool did not build: $(head -1 "$work/gcc.log")"
            mkdir -p "$HOME/.local/share/applications"
            printf '[Desktop Entry]\nType=Application\nName=keys\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
                "$work/kwin-keys" >"$HOME/.local/share/applications/kwin-keys.desktop"
            export WAYLAND_DISPLAY=kv-kwin-$$
            unset DISPLAY
            # kwin_wayland carries a file capability that a container may not grant, and then
            # does not start at all: a copy carries none.
            mkdir -p "$work/bin"
            cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
            QT_LOGGING_RULES='kwin_scripting.debug=true' KWIN_COMPOSE=Q \
                "$work/bin/kwin_wayland" --virtual --width 1280 --height 1024 --socket "$WAYLAND_DISPLAY" \
                --no-lockscreen >"$work/kwin.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 150); do
                [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] &&
                    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
                        org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
                sleep 0.1
            done
            [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || skip "kwin_wayland did not start: $(tail -1 "$work/kwin.log")"
            "$work/kwin-keys" text: >"$work/keys.log" 2>&1 || skip "kwin refused its fake input: $(tail -1 "$work/keys.log")"
            desktop_name="kwin $("$work/bin/kwin_wayland" --version 2>/dev/null | sed 's/^kwin //; s/^wayland //')"
            if [ "$row" = plasma ]; then
                # Plasma's shell, whose notification service is the desktop's; it needs the
                # activity manager, which the bus would start on demand.
                QT_QPA_PLATFORM=wayland "$activities" >"$work/activities.log" 2>&1 &
                pids+=($!)
                sleep 1
                QT_QPA_PLATFORM=wayland plasmashell --no-respawn >"$work/plasmashell.log" 2>&1 &
                pids+=($!)
                for _ in $(seq 100); do
                    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                        org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications >/dev/null 2>&1 && break
                    sleep 0.2
                done
                dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications >/dev/null 2>&1 ||
                    skip "plasmashell's notification service did not come: $(tail -1 "$work/plasmashell.log")"
                sleep 3 # its panel and desktop mapped
                desktop_name="plasma $(dpkg-query -W -f='${Version}' plasma-workspace 2>/dev/null | sed 's/^[0-9]*://; s/-.*//' || true)"
            fi
        }
        keys() { "$work/kwin-keys" "$@"; }
        # Runs a KWin script whose print() lines are its answer.
        kwin_script() {
            local script="$work/script-$RANDOM$RANDOM.js" id marker=answer-$RANDOM$RANDOM
            # kwin tells windows of one caption apart by a " <2>" after it.
            printf 'function answer(s) { print("%s " + s); }\nfunction title(c) { return c.caption.replace(/ <[0-9]+>$/, ""); }\n%s\n' \
                "$marker" "$1" >"$script"
            id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
                org.kde.kwin.Scripting.loadScript "string:$script" "string:$marker" |
                sed -n 's/.*int32 //p')
            dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$id" \
                org.kde.kwin.Script.run >/dev/null 2>&1 ||
                dbus-send --session --print-reply --dest=org.kde.KWin "/$id" \
                    org.kde.kwin.Script.run >/dev/null
            for _ in $(seq 60); do grep -aq "$marker " "$work/kwin.log" && break; sleep 0.05; done
            dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
                org.kde.kwin.Scripting.unloadScript "string:$marker" >/dev/null
            rm -f "$script"
            grep -a "$marker " "$work/kwin.log" | sed "s/.*$marker //" | tail -1 || true
        }
        windows() {
            kwin_script "answer(workspace.clientList().filter(c => title(c) == '$1').length);"
        }
        focused() { kwin_script "answer(workspace.activeClient ? title(workspace.activeClient) : '');"; }
        focus_window() {
            kwin_script "workspace.clientList().filter(c => title(c) == '$1' && ('${2:-}' == '' || c.pid == '${2:-}')).forEach(c => workspace.activeClient = c); answer('done');" >/dev/null
        }
        close_alert() {
            kwin_script "workspace.clientList().filter(c => title(c) == 'Caution').forEach(c => c.closeWindow()); answer('done');" >/dev/null
        }
        if [ "$row" = kwin ]; then
            choose() { choose_with_stand_in "$1"; }
        else
            # A click on the notice's popup, as a user chooses it.
            choose() {
                local at
                at=$(kwin_script "const p = workspace.clientList().filter(c => c.notification || c.criticalNotification).map(c => c.frameGeometry); answer(p.length ? Math.round(p[0].x + p[0].width / 2) + ':' + Math.round(p[0].y + p[0].height / 2) : '');")
                if [ -n "$at" ]; then
                    keys "click:$at"
                else
                    echo "no popup of the notice found: chosen through org.kde.NotificationManager.InvokeAction" >>"$work/notes.txt"
                    dbus-send --session --type=method_call --dest=org.freedesktop.Notifications \
                        /org/freedesktop/Notifications org.kde.NotificationManager.InvokeAction "uint32:$1" string:default
                fi
            }
        fi
        # foot dies of a division by zero on kwin's virtual output (a refresh rate of 0):
        # weston's terminal instead, titled by its shell.
        start_terminal() {
            printf '#!/bin/sh\nprintf "\\033]0;%s\\007"\nstty -echo\nexec cat > "%s"\n' "$1" "$2" >"$work/$1.sh"
            chmod +x "$work/$1.sh"
            weston-terminal --shell="$work/$1.sh" >>"$work/terminal.log" 2>&1 &
            pids+=($!)
            terminal=$!
        }
        ;;
    gnome)
        for tool in gnome-shell gjs foot; do
            command -v "$tool" >/dev/null || skip "$tool is not installed"
        done
        start_desktop() {
            # GNOME Shell's own notification service; the bus is watched.
            notices --watch
            # The shell's Eval answers only in unsafe mode, which an extension of ours turns on
            # (settings in a key file, where the extension is enabled).
            local ext="$HOME/.local/share/gnome-shell/extensions/check@korrivel.org"
            mkdir -p "$ext" "$HOME/.config/glib-2.0/settings"
            printf '{"uuid": "check@korrivel.org", "name": "check", "description": "unsafe mode", "shell-version": ["%s"]}\n' \
                "$(gnome-shell --version | sed 's/^GNOME Shell //; s/\..*//')" >"$ext/metadata.json"
            printf 'function init() {}\nfunction enable() { global.context.unsafe_mode = true; }\nfunction disable() {}\n' \
                >"$ext/extension.js"
            printf "[org/gnome/shell]\nenabled-extensions=['check@korrivel.org']\nwelcome-dialog-last-shown-version='999'\n" \
                >"$HOME/.config/glib-2.0/settings/keyfile"
            # The shell reaches the system bus at start and gives up without one: a private one,
            # on which no service answers.
            sed 's/<type>session</<type>system</; s|unix:dir=[^<]*|unix:path='"$work"'/system_bus|' \
                "$work/bus.conf" >"$work/system-bus.conf"
            dbus-daemon --config-file="$work/system-bus.conf" --nofork >"$work/system-bus.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 50); do [ -S "$work/system_bus" ] && break; sleep 0.1; done
            export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
            export WAYLAND_DISPLAY=kv-gnome-$$ GSETTINGS_BACKEND=keyfile XDG_SESSION_TYPE=wayland
            unset DISPLAY
            gnome-shell --headless --virtual-monitor 1280x1024 --wayland-display "$WAYLAND_DISPLAY" \
                >"$work/gnome-shell.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 300); do
                python3 "$here/gnome_shell_probe.py" eval 1 >/dev/null 2>&1 && break
                sleep 0.1
            done
            python3 "$here/gnome_shell_probe.py" eval 1 >/dev/null 2>&1 ||
                skip "gnome-shell did not start: $(grep -v '^$' "$work/gnome-shell.log" | tail -1)"
            # The shell comes up in its overview, whose search takes the keys: the desktop, as
            # after a first Super.
            for _ in $(seq 50); do
                [ "$(shell_eval "imports.ui.main.layoutManager._startingUp || imports.ui.main.overview.visible")" = false ] && break
                shell_eval "imports.ui.main.overview.hide()" >/dev/null
                sleep 0.2
            done
            # The shell's notification service, which the bus would start on demand: it owns
            # org.freedesktop.Notifications and hands each notice to the shell.
            gjs /usr/share/gnome-shell/org.gnome.Shell.Notifications >"$work/notifications-service.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 50); do
                dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.Notifications >/dev/null 2>&1 && break
                sleep 0.1
            done
            # One keyboard for the whole run, as a user has: windows that came before a
            # keyboard of a later remote desktop session never get keys from it.
            python3 "$here/gnome_shell_probe.py" serve >"$work/keys.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 50); do keys 2>/dev/null && break; sleep 0.1; done
            # The first keys of a new keyboard get lost: some that nothing takes.
            keys Escape Escape
            sleep 1
            desktop_name="gnome-shell $(gnome-shell --version | sed 's/^GNOME Shell //')"
        }
        keys() { python3 "$here/gnome_shell_probe.py" keys "$@"; }
        shell_eval() { python3 "$here/gnome_shell_probe.py" eval "$1"; }
        windows() {
            shell_eval "global.get_window_actors().filter(a => a.meta_window.get_title() == '$1').length"
        }
        focused() {
            shell_eval "(() => { const w = global.display.focus_window; return w ? w.get_title() : '' })()" | tr -d '"'
        }
        focus_window() {
            shell_eval "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() == '$1' && ('${2:-}' == '' || w.get_pid() == '${2:-}')).forEach(w => w.activate(global.get_current_time()))" >/dev/null
        }
        close_alert() {
            shell_eval "global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() == 'Caution').forEach(w => w.delete(global.get_current_time()))" >/dev/null
        }
        # As a click on the notice in the shell's message tray does.
        choose() {
            shell_eval "(() => { const Main = imports.ui.main; let n = 0; for (const s of Main.messageTray.getSources()) for (const x of s.notifications) if (x.title == 'Caution') { x.activate(); n++ } return n })()"
        }
        start_terminal() { foot_terminal "$@"; }
        ;;
    weston)
        for tool in weston Xvfb xdotool foot import; do
            command -v "$tool" >/dev/null || skip "$tool is not installed"
        done
        start_desktop() {
            notices
            # The first free display from :80 on.
            local n=80
            while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
            pids+=($!)
            export DISPLAY=":$n"
            for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
            xdpyinfo >/dev/null 2>&1 || skip "Xvfb did not start on $DISPLAY: $(tail -1 "$work/xvfb.log")"
            export WAYLAND_DISPLAY=kv-weston-$$
            weston --backend=x11-backend.so --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" \
                --idle-time=0 --debug >"$work/weston.log" 2>&1 &
            pids+=($!)
            for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
            [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || skip "weston did not start: $(tail -1 "$work/weston.log")"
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
                *) xdotool key "$word" ;;
                esac
            done
        }
        # weston's scene graph, through weston-debug: the windows from the top down, as
        # "TITLE X Y X2 Y2" (the outermost surface, with the drawn frame).
        scene() {
            timeout 5 weston-debug scene-graph 2>/dev/null | python3 -c '
import re, sys
title = None
for line in sys.stdin:
    m = re.search(r"top-level window \x27(.*)\x27 of", line)
    if m:
        title = m.group(1)
        continue
    m = re.search(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", line)
    if m and title is not None:
        print(title, *m.groups(), sep="\t")
    title = None
'
        }
        windows() { scene | awk -F '\t' -v t="$1" '$1 == t' | wc -l; }
        # weston tells no client which window has the keyboard; the one it activated last is
        # on top.
        focused() { scene | awk -F '\t' 'NR == 1 { print $1 }'; }
        focus_window() { :; }
        # A click on 終了, found in the alert's frame as the red client area's corner.
        close_alert() {
            import -window root "$work/screen.png"
            local at
            at=$(scene | awk -F '\t' '$1 == "Caution" { print $2, $3, $4, $5; exit }' | xargs python3 -c '
import sys
from PIL import Image
x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
px = Image.open(sys.argv[1]).convert("RGB").load()
red = [(x, y) for y in range(max(y0, 0), y1) for x in range(max(x0, 0), x1, 4)
       if px[x, y] == (255, 0, 0)]
if red:
    # 終了 is at 288, 320 in the client area, 145 x 41 pixels.
    print(min(x for x, _ in red) + 288 + 72, min(y for _, y in red) + 320 + 20)
' "$work/screen.png")
            [ -n "$at" ] || return 0
            # shellcheck disable=SC2086
            xdotool mousemove $at click 1
            xdotool mousemove 1270 1010
        }
        choose() { choose_with_stand_in "$1"; }
        start_terminal() { foot_terminal "$@"; }
        ;;
    *)
        echo "no row $row" >&2
        exit 2
        ;;
    esac
    # A step that fails says which.
    set -E
    trap 'echo "$row: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
    program_env=()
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
        printf '#!/bin/sh\necho started >> "%s/editor-starts"\n' "$dir" >"$dir/editor"
        chmod +x "$dir/editor"
        printf 'x\n' >"$dir/watched.log"
        printf '"%s","%s",1,"changed","%s","wayland"," "\r\n' "$dir/watched.log" "$dir/editor" "$1" \
            >"$dir/data.txt"
        # WAYLAND_LOG=1: the program's Wayland messages in its log.
        (cd "$dir" && exec env "${program_env[@]}" ${WAYLAND_LOG:+WAYLAND_DEBUG=client} QT_QPA_PLATFORM=$qpa \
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
    # SHOTS=1: what the screen showed, where the desktop can say.
    shot() {
        case $row in
        sway*) grim "$1" ;;
        gnome)
            dbus-send --session --print-reply --dest=org.gnome.Shell.Screenshot /org/gnome/Shell/Screenshot \
                org.gnome.Shell.Screenshot.Screenshot boolean:false boolean:false "string:$1" >/dev/null
            ;;
        weston) import -window root "$1" ;;
        *) ;;
        esac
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
        if [ "$(windows Caution)" -ge 1 ]; then alert=yes; break; fi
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
    alert_focused=$(focused)
    [ "$alert_focused" = "?" ] || { [ "$alert_focused" = Caution ] && alert_focused=yes || alert_focused=no; }
    extra=""
    if [ "$row" = sway ] || [ "$row" = sway-xwayland ]; then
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
            grep -q "^close id=$notice_id\$" "$work/notifications.txt" && { withdrawn=yes; break; }
            grep -q "^closed id=$notice_id " "$work/notifications.txt" && { withdrawn=by-desktop; break; }
            sleep 0.1
        done
    fi

    # 4. A key held across the second alert's opening, released, and Return at once.
    step held key
    new_terminal held-here "$work/held.txt"
    while [ $SECONDS -lt $((start_b + 52)) ]; do sleep 0.2; done
    before=$(windows Caution)
    (
        # When the alert came, against the key's release.
        while [ "$(windows Caution)" -le "$before" ]; do sleep 0.1; done
        now >"$work/second-alert-at"
    ) &
    watcher=$!
    pids+=("$watcher")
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
        "$desktop_name" "$typing_editors" "$received" "$lines_typed" "$alert_focused" "$extra" \
        "$enter_editors" "$posted" "$forward" "$withdrawn" "$held_across" "$held_editors"
    grep -v '^ready' "$work/notifications.txt" | sed 's/^/               /' || true
    sed 's/^/               /' "$work/notes.txt" 2>/dev/null || true
    [ "$typing_editors" -eq 0 ] && [ "$enter_editors" -eq 1 ] && [ "$posted" = yes ] &&
        [ "$withdrawn" != no ] && [ "$held_across" = yes ] && [ "$held_editors" -eq 0 ] &&
        { [ "$row" != sway ] || [ "$app_id" = org.korrivel.korrivel ]; }
    exit
fi

build=$(cd "${1:?build folder}" && pwd)
shift
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=("${all_rows[@]}")
program="$build/src/app/korrivel"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
for tool in dbus-daemon dbus-send python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    # nobody runs the program from the build folder.
    "${as_user[@]}" test -x "$program" || { echo "nobody cannot run $program" >&2; exit 2; }
fi
# The rows run side by side, each on a desktop of its own: each waits a minute and a half for
# its alerts. KEEP=1 keeps their folders with every log.
status=0
results=()
for row in "${rows[@]}"; do
    work=$(mktemp -d)
    chmod 755 "$work"
    [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$work"
    out="$work.out"
    "${as_user[@]}" env -i PATH="$PATH" LANG=C.UTF-8 SHOTS="${SHOTS:-}" WAYLAND_LOG="${WAYLAND_LOG:-}" "$0" --row "$row" "$work" "$program" >"$out" 2>&1 &
    results+=("$!:$work")
done
for entry in "${results[@]}"; do
    pid=${entry%%:*}
    work=${entry#*:}
    wait "$pid" || status=1
    cat "$work.out"
    if [ -n "${KEEP:-}" ]; then echo "  (logs in $work)"; else rm -rf "$work" "$work.out"; fi
done
exit $status
