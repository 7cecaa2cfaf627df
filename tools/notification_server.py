#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: notification_server.py LOG
#
# A stand-in desktop notification server (org.freedesktop.Notifications) on the session bus,
# for the desktop checks: each notice it gets is one line of LOG, as
#   notify id=N replaces=N app=... icon=... entry=... summary=... body=...
#   close id=N
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last = 0

    def write(self, line):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["stand-in", "korrivel", "1", "1.2"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        if replaces:
            nid = replaces
        else:
            self.last += 1
            nid = self.last
        self.write("notify id=%d replaces=%d app=%s icon=%s entry=%s summary=%s body=%s" % (
            nid, replaces, app, icon, hints.get("desktop-entry", ""), summary,
            body.replace("\n", " / ")))
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.write("close id=%d" % nid)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    server = Server(bus, sys.argv[1])
    server.write("ready")
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
