#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: atspi_probe.py WATCHED_FILE. Talks to a running korrivel over AT-SPI, as a screen
# reader does: opens 設定 and prints what the settings window's text boxes are called and by
# which label, then starts the watch, grows WATCHED_FILE and prints what the alert announces.
import sys
import threading
import time

import pyatspi


def application(name):
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    sys.exit("no application called " + name)


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name):
    for accessible in descendants(root):
        if accessible.getRoleName() == role and accessible.name == name:
            return accessible
    return None


def press(item):
    item.queryAction().doAction(0)


def labelled_by(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


app = application("korrivel")
press(find(app, "menu item", "設定"))
time.sleep(1)
settings = find(app, "frame", "Option")
print("settings window role:", settings.getRoleName() if settings else "(not found)")
for box in descendants(settings):
    if box.getRoleName() == "text":
        print(f"  text box named {box.name!r}, labelled by {labelled_by(box)}")
stars_named = []

announced = []


def on_event(event):
    source = event.source
    if source is not None and source.getRoleName() == "alert":
        announced.append((event.type, source.name, source.description))


pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing", "window:create",
                                       "object:announcement")
press(find(app, "menu item", "スタート"))
with open(sys.argv[1], "a") as watched:
    watched.write("grown\n")


def stop_later():
    for _ in range(750):  # the first check comes one minute after Start
        if announced:
            break
        time.sleep(0.1)
    time.sleep(0.5)
    pyatspi.Registry.stop()


threading.Thread(target=stop_later, daemon=True).start()
pyatspi.Registry.start()
for event_type, name, description in announced[:3]:
    print(f"alert event {event_type}: name {name!r}, description {description!r}")
alert = find(app, "alert", "Caution")
if alert is not None:
    for accessible in descendants(alert):
        if accessible.getRoleName() == "separator":
            stars_named.append(accessible.name)
    print("star rows:", len(stars_named), "named", stars_named)
sys.exit(0 if announced else 1)
