#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: weston-debug scene-graph | weston_scene.py windows
#            the top-level windows from the top down, as "TITLE<tab>X<tab>Y<tab>X2<tab>Y2"
#        weston_scene.py end-button SCREEN.png X Y X2 Y2
#            "X Y" of the alert's 終了 on the screen, the alert's frame being at X Y X2 Y2
#
# For check-wayland's weston rows, since weston tells no client where its windows are.
import re
import sys


def windows():
    title = None
    for line in sys.stdin:
        # "... top-level window 'TITLE' of APP_ID, 0x...", without the app id through Xwayland.
        m = re.search(r"top-level window '(.*?)'(?: of |, 0x)", line)
        if m:
            title = m.group(1)
            continue
        m = re.search(r"position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", line)
        if m and title is not None:
            print(title, *m.groups(), sep="\t")
        title = None


def end_button(screen, x0, y0, x1, y1):
    from PIL import Image

    px = Image.open(screen).convert("RGB").load()
    red = [(x, y) for y in range(max(y0, 0), y1) for x in range(max(x0, 0), x1, 4)
           if px[x, y] == (255, 0, 0)]
    if red:
        # The red client area's corner; 終了 is at 288, 320 in it, 145 x 41 pixels.
        print(min(x for x, _ in red) + 288 + 72, min(y for _, y in red) + 320 + 20)


def main():
    if sys.argv[1] == "windows":
        windows()
    elif sys.argv[1] == "end-button" and len(sys.argv) == 7:
        end_button(sys.argv[2], *(int(v) for v in sys.argv[3:7]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
