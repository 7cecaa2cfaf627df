#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: swaymsg -t get_tree | sway_tree.py windows TITLE   how many windows have that title
#                              sway_tree.py focused         the focused window's title
#                              sway_tree.py alert           "URGENT APP_ID" of the alert
#                              sway_tree.py rect PID TITLE  "X,Y WxH" of that window, for grim
#                              sway_tree.py above A B       whether the window titled A is over
#                                                           B where they meet: yes, no or ?
#
# For check-wayland's sway rows: what sway's tree says of the windows of programs.
import json
import sys


def walk(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)


def overlap(a, b):
    return (a["x"] < b["x"] + b["width"] and b["x"] < a["x"] + a["width"] and
            a["y"] < b["y"] + b["height"] and b["y"] < a["y"] + a["height"])


def main():
    tree = json.load(sys.stdin)
    views = [n for n in walk(tree) if n.get("pid")]
    what = sys.argv[1]
    if what == "windows":
        print(sum(1 for n in views if n.get("name") == sys.argv[2]))
    elif what == "focused":
        print(next((n.get("name") for n in views if n["focused"]), ""))
    elif what == "alert":
        for n in views:
            if n.get("name") == "Caution":
                print("yes" if n["urgent"] else "no",
                      n.get("app_id") or n.get("window_properties", {}).get("class"))
    elif what == "rect":
        for n in views:
            if n["pid"] == int(sys.argv[2]) and n.get("name") == sys.argv[3]:
                r = n["rect"]
                print("%d,%d %dx%d" % (r["x"], r["y"], r["width"], r["height"]))
    elif what == "above":
        # A workspace's floating windows are listed from the bottom up, and all of them are
        # drawn over its tiled ones; tiled windows never overlap one another.
        order = []
        for node in walk(tree):
            for floating in node.get("floating_nodes", []):
                order.extend(n.get("name") for n in walk(floating) if n.get("pid"))
        top, under = sys.argv[2], sys.argv[3]
        rects = {n.get("name"): n["rect"] for n in views}
        if top not in rects or under not in rects:
            print("?")
        elif not overlap(rects[top], rects[under]):
            print("yes")  # nothing of it is covered
        elif top in order and under in order:
            print("yes" if len(order) - order[::-1].index(top) >
                  len(order) - order[::-1].index(under) else "no")
        else:
            print("yes" if top in order else "no")
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
