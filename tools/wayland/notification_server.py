#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: notification_server.py LOG            a stand-in notification server
#        notification_server.py --watch LOG    what goes to the desktop's own server
#
# The stand-in (org.freedesktop.Notifications on the session bus) is for the desktop checks:
# each notice it gets is one line of LOG, as
#   notify id=N replaces=N app=... icon=... entry=... summary=... body=...
#   close id=N
# and it answers org.korrivel.StandIn.Choose(id, token) as a user's click on the notice does:
# the signal ActivationToken (when token is not empty), then ActionInvoked "default".
#
# With --watch it serves nothing: it watches the bus as a monitor and writes the same lines
# for the calls made to whatever server the desktop runs, the signals as
#   action id=N key=...
#   token id=N
#   closed id=N reason=N
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


def write(log, line):
    with open(log, "a", encoding="utf-8") as out:
        out.write(line + "\n")


def notify_line(nid, app, replaces, icon, summary, body, hints):
    return "notify id=%d replaces=%d app=%s icon=%s entry=%s summary=%s body=%s" % (
        nid, replaces, app, icon, hints.get("desktop-entry", ""), summary,
        body.replace("\n", " / "))


class Server(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last = 0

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
        write(self.log, notify_line(nid, app, replaces, icon, summary, body, hints))
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        write(self.log, "close id=%d" % nid)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActivationToken(self, nid, token):
        pass

    @dbus.service.method("org.korrivel.StandIn", in_signature="us", out_signature="")
    def Choose(self, nid, token):
        if token:
            self.ActivationToken(nid, token)
        self.ActionInvoked(nid, "default")


def serve(log):
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    Server(bus, log)
    write(log, "ready")
    GLib.MainLoop().run()
    del name


def watch(log):
    bus = dbus.SessionBus()
    # A call's answer names it only by its serial: the Notify calls waiting for theirs.
    waiting = {}

    # A service may hand each notice on to another (GNOME's to the shell): only what goes to
    # the name and comes from its owner counts.
    # A monitor may send nothing: the owner is asked on a connection of its own.
    asking = dbus.SessionBus(private=True)

    def owner():
        try:
            return asking.get_name_owner(NAME)
        except dbus.DBusException:
            return None

    def to_service(message):
        return message.get_destination() in (NAME, owner())

    def seen(_connection, message):
        if message.get_type() == 1 and message.get_member() == "Notify" and to_service(message):
            waiting[(message.get_sender(), message.get_serial())] = message.get_args_list()
        elif (message.get_type() == 1 and message.get_member() == "CloseNotification"
              and to_service(message)):
            write(log, "close id=%d" % message.get_args_list()[0])
        elif message.get_type() == 2:
            args = waiting.pop((message.get_destination(), message.get_reply_serial()), None)
            if args is not None:
                app, replaces, icon, summary, body, _actions, hints, _timeout = args
                write(log, notify_line(int(message.get_args_list()[0]), app, replaces, icon,
                                       summary, body, hints))
        elif (message.get_type() == 4 and message.get_interface() == NAME
              and message.get_sender() == owner()):
            args = message.get_args_list()
            if message.get_member() == "ActionInvoked":
                write(log, "action id=%d key=%s" % (args[0], args[1]))
            elif message.get_member() == "ActivationToken":
                write(log, "token id=%d" % args[0])
            elif message.get_member() == "NotificationClosed":
                write(log, "closed id=%d reason=%d" % (args[0], args[1]))
        # A monitor only watches: nothing is answered.
        return None

    monitoring = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    rules = ["type='method_call',interface='%s'" % NAME, "type='method_return'",
             "type='signal',interface='%s'" % NAME]
    bus.add_message_filter(seen)
    monitoring.BecomeMonitor(rules, dbus.UInt32(0),
                             dbus_interface="org.freedesktop.DBus.Monitoring")
    write(log, "ready")
    GLib.MainLoop().run()


def main():
    DBusGMainLoop(set_as_default=True)
    if sys.argv[1] == "--watch":
        watch(sys.argv[2])
    else:
        serve(sys.argv[1])


if __name__ == "__main__":
    main()
