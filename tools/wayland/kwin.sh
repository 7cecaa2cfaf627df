# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
# shellcheck shell=bash disable=SC2034,SC2154 # row.sh sets what is used here and uses what is set
#
# kwin's part of a check-wayland row (sourced by row.sh), for the rows kwin and plasma:
# kwin_wayland --virtual, keys and clicks through its fake-input protocol (kwin_keys.c), its
# state through KWin scripts on its D-Bus. plasma adds plasmashell, whose notification service
# is the desktop's and whose notice popup is clicked; kwin's notices go to the stand-in server.
needs kwin_wayland weston-terminal gcc wayland-scanner
[ "$xwayland" = no ] || skip "no Xwayland row for kwin"
protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
[ -f "$protocol" ] || skip "no $protocol (plasma-wayland-protocols)"
activities=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
[ "$desktop" = kwin ] || { command -v plasmashell >/dev/null && [ -x "$activities" ]; } ||
    skip "plasmashell or kactivitymanagerd is not installed"
start_desktop() {
    if [ "$desktop" = kwin ]; then notices; else notices --watch; fi
    # The keys go in through kwin's fake-input protocol, which kwin grants only to a
    # program whose desktop entry asks for it.
    wayland-scanner client-header "$protocol" "$work/fake-input.h"
    wayland-scanner private-code "$protocol" "$work/fake-input.c"
    gcc -O1 -I"$work" -o "$work/kwin-keys" "$here/kwin_keys.c" "$work/fake-input.c" \
        -lwayland-client >"$work/gcc.log" 2>&1 || skip "the key tool did not build: $(head -1 "$work/gcc.log")"
    mkdir -p "$HOME/.local/share/applications"
    printf '[Desktop Entry]\nType=Application\nName=keys\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
        "$work/kwin-keys" >"$HOME/.local/share/applications/kwin-keys.desktop"
    # kwin 6 finds that entry only in KService's cache, which Frameworks 6 no longer brings up
    # to date by itself. Not kwin's switch for tests, KWIN_WAYLAND_NO_PERMISSION_CHECKS: with
    # it, choosing Plasma's notice no longer brought the alert forward.
    if command -v kbuildsycoca6 >/dev/null; then kbuildsycoca6 >"$work/sycoca.log" 2>&1 || true; fi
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
    compositor=$!
    for _ in $(seq 150); do
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] &&
            dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
                org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || skip "kwin_wayland did not start: $(tail -1 "$work/kwin.log")"
    "$work/kwin-keys" text: >"$work/keys.log" 2>&1 || skip "kwin refused its fake input: $(tail -1 "$work/keys.log")"
    desktop_name="kwin $("$work/bin/kwin_wayland" --version 2>/dev/null | sed 's/^kwin //; s/^wayland //')"
    if [ "$desktop" = plasma ]; then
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
    {
        printf 'function answer(s) { print("%s " + s); }\n' "$marker"
        # kwin tells windows of one caption apart by a " <2>" after it; kwin 6 names its
        # windows and the active one as windows, kwin 5 as clients.
        cat <<'JS'
function title(c) { return c.caption.replace(/ <[0-9]+>$/, ""); }
function allWindows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function active() { return "activeWindow" in workspace ? workspace.activeWindow : workspace.activeClient; }
function activate(c) { if ("activeWindow" in workspace) workspace.activeWindow = c; else workspace.activeClient = c; }
JS
        printf '%s\n' "$1"
    } >"$script"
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
    kwin_script "answer(allWindows().filter(c => title(c) == '$1').length);"
}
focused() { kwin_script "answer(active() ? title(active()) : '');"; }
focus_window() {
    kwin_script "allWindows().filter(c => title(c) == '$1' && ('${2:-}' == '' || c.pid == '${2:-}')).forEach(activate); answer('done');" >/dev/null
}
close_alert() {
    kwin_script "allWindows().filter(c => title(c) == 'Caution').forEach(c => c.closeWindow()); answer('done');" >/dev/null
}
if [ "$desktop" = kwin ]; then
    choose() { choose_with_stand_in "$1"; }
else
    # A click on the notice's popup, as a user chooses it.
    choose() {
        local at
        at=$(kwin_script "const p = allWindows().filter(c => c.notification || c.criticalNotification).map(c => c.frameGeometry); answer(p.length ? Math.round(p[0].x + p[0].width / 2) + ':' + Math.round(p[0].y + p[0].height / 2) : '');")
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
