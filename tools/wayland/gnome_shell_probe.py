#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: gnome_shell_probe.py serve          holds a keyboard of org.gnome.Mutter.RemoteDesktop
#        gnome_shell_probe.py keys WORD...   types on it (org.korrivel.Keys on the session bus)
#        gnome_shell_probe.py eval JS        runs JS in GNOME Shell (in unsafe mode)
#
# For `make check-wayland`'s GNOME rows. A WORD is a key name (Return, Alt_L, Tab, a), "text:S"
# for each character of S, "hold:KEY:MS" for a key held MS milliseconds, "press:KEY" and
# "release:KEY" for a key held across the words between them, or "pause:MS".
# eval prints the script's result and fails when the script threw.
import sys
import time

import dbus
import dbus.service

KEYSYMS = {"Return": 0xFF0D, "Alt_L": 0xFFE9, "Tab": 0xFF09, "space": 0x20, "Escape": 0xFF1B}


def keysym(name):
    return KEYSYMS.get(name, ord(name) if len(name) == 1 else None)


class Keyboard:
    """One remote desktop session for the whole run: a keyboard that comes and goes with each
    call would leave a window that had the focus before it came without one."""

    def __init__(self, bus):
        desktop = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                                "/org/gnome/Mutter/RemoteDesktop"),
                                 "org.gnome.Mutter.RemoteDesktop")
        path = desktop.CreateSession()
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()
        time.sleep(0.5)

    def tap(self, sym, held=0.0):
        self.session.NotifyKeyboardKeysym(dbus.UInt32(sym), True)
        time.sleep(held or 0.02)
        self.session.NotifyKeyboardKeysym(dbus.UInt32(sym), False)
        time.sleep(0.02)

    def type(self, words):
        for word in words:
            if word.startswith("text:"):
                for char in word[5:]:
                    self.tap(keysym(char) if char != " " else KEYSYMS["space"])
            elif word.startswith("hold:"):
                _, name, ms = word.split(":")
                self.tap(keysym(name), int(ms) / 1000)
            elif word.startswith("press:") or word.startswith("release:"):
                name = word.split(":", 1)[1]
                self.session.NotifyKeyboardKeysym(dbus.UInt32(keysym(name)),
                                                  word.startswith("press:"))
                time.sleep(0.02)
            elif word.startswith("pause:"):
                time.sleep(int(word[6:]) / 1000)
            else:
                self.tap(keysym(word))


class Service(dbus.service.Object):
    def __init__(self, bus, keyboard):
        super().__init__(bus, "/Keys")
        self.keyboard = keyboard

    @dbus.service.method("org.korrivel.Keys", in_signature="as", out_signature="")
    def Type(self, words):
        self.keyboard.type([str(w) for w in words])


def serve():
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Service(bus, Keyboard(bus))
    name = dbus.service.BusName("org.korrivel.Keys", bus, do_not_queue=True)
    GLib.MainLoop().run()
    del name, service


def keys(words):
    bus = dbus.SessionBus()
    bus.get_object("org.korrivel.Keys", "/Keys").Type(
        words, dbus_interface="org.korrivel.Keys", timeout=120)


def evaluate(script):
    bus = dbus.SessionBus()
    shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"),
                           "org.gnome.Shell")
    ok, result = shell.Eval(script)
    print(result)
    return 0 if ok else 1


def main():
    if sys.argv[1] == "serve":
        serve()
        return 0
    if sys.argv[1] == "keys":
        keys(sys.argv[2:])
        return 0
    return evaluate(sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
