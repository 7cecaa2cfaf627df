# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
# shellcheck shell=bash disable=SC2034,SC2154 # row.sh sets what is used here and uses what is set
#
# GNOME Shell's part of a check-wayland row (sourced by row.sh): gnome-shell --headless with a
# virtual monitor, keys through org.gnome.Mutter.RemoteDesktop, its state through its Eval in
# unsafe mode (gnome_shell_probe.py); the notices go to the shell's own service, watched on the
# bus. On an Xwayland row the program runs through the shell's Xwayland.
needs gnome-shell gjs foot
# mutter refuses to start its Xwayland, and so to start at all, unless any user may make a
# socket there (another program may have made the folder without that).
[ -w /tmp/.X11-unix ] || [ ! -e /tmp/.X11-unix ] ||
    skip "/tmp/.X11-unix is not writable for all ($(stat -c %A /tmp/.X11-unix)): mutter cannot start Xwayland"
shell_major=$(gnome-shell --version | sed 's/^GNOME Shell //; s/\..*//')
start_desktop() {
    # GNOME Shell's own notification service; the bus is watched.
    notices --watch
    # The shell's Eval answers only in unsafe mode, which an extension of ours turns on
    # (settings in a key file, where the extension is enabled).
    local ext="$HOME/.local/share/gnome-shell/extensions/check@korrivel.org"
    mkdir -p "$ext" "$HOME/.config/glib-2.0/settings"
    printf '{"uuid": "check@korrivel.org", "name": "check", "description": "unsafe mode", "shell-version": ["%s"]}\n' \
        "$shell_major" >"$ext/metadata.json"
    # The shell's main module is where Eval finds it in either form: from 45 on extensions
    # are modules, and the shell's own are no longer under imports.ui.
    if [ "$shell_major" -ge 45 ]; then
        printf '%s\n' "import * as Main from 'resource:///org/gnome/shell/ui/main.js';" \
            'export default class { enable() { globalThis.korrivelMain = Main; global.context.unsafe_mode = true; } disable() {} }' \
            >"$ext/extension.js"
    else
        printf '%s\n' 'function init() {}' \
            'function enable() { globalThis.korrivelMain = imports.ui.main; global.context.unsafe_mode = true; }' \
            'function disable() {}' >"$ext/extension.js"
    fi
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
    compositor=$!
    for _ in $(seq 300); do
        python3 "$here/gnome_shell_probe.py" eval korrivelMain.overview.visible >/dev/null 2>&1 && break
        sleep 0.1
    done
    python3 "$here/gnome_shell_probe.py" eval korrivelMain.overview.visible >/dev/null 2>&1 ||
        skip "gnome-shell's Eval did not answer (the shell did not start, or did not enable the extension that opens it); its log ends: $(grep -v '^$' "$work/gnome-shell.log" | tail -1)"
    # The shell comes up in its overview, whose search takes the keys: the desktop, as
    # after a first Super.
    for _ in $(seq 50); do
        [ "$(shell_eval "korrivelMain.layoutManager._startingUp || korrivelMain.overview.visible")" = false ] && break
        shell_eval "korrivelMain.overview.hide()" >/dev/null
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
    if [ "$xwayland" = yes ]; then
        # The shell's Xwayland display and its key, as the shell gives them to what it starts.
        xdisplay=$(shell_eval "imports.gi.GLib.getenv('DISPLAY')" | tr -d '"')
        case $xdisplay in :*) ;; *) skip "gnome-shell gave no Xwayland display (${xdisplay:-none})" ;; esac
        program_env=(DISPLAY="$xdisplay" XAUTHORITY="$(shell_eval "imports.gi.GLib.getenv('XAUTHORITY')" | tr -d '"')")
        qpa=xcb
    fi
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
    shell_eval "(() => { const Main = korrivelMain; let n = 0; for (const s of Main.messageTray.getSources()) for (const x of s.notifications) if (x.title == 'Caution') { x.activate(); n++ } return n })()"
}
start_terminal() { foot_terminal "$@"; }
# The shell's stacking, from the bottom up.
tells_stacking=yes
above() {
    shell_eval "(() => { const s = global.display.sort_windows_by_stacking(global.get_window_actors().map(a => a.meta_window)).map(w => w.get_title()); const a = s.lastIndexOf('$1'), b = s.lastIndexOf('$2'); return a < 0 || b < 0 ? '?' : a > b ? 'yes' : 'no' })()" | tr -d '"'
}
shot() {
    dbus-send --session --print-reply --dest=org.gnome.Shell.Screenshot /org/gnome/Shell/Screenshot \
        org.gnome.Shell.Screenshot.Screenshot boolean:false boolean:false "string:$1" >/dev/null
}
