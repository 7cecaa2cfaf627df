#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: bench/first_frame.py TITLE PROGRAM [ARG...]. Starts PROGRAM on $DISPLAY and prints
# "MS KIB CPU_MS": the milliseconds from just before the start to the first frame painted into
# its window titled TITLE (the X Damage extension reports the first drawing the window gets),
# the program's peak memory then (VmHWM), and the processor time its threads had used by then.
# Then stops the program. Talks to libX11 and
# libXdamage through ctypes, so it needs no headers and no Python packages.
import ctypes
import ctypes.util
import os
import select
import subprocess
import sys
import tempfile
import time

TIMEOUT_S = 20
CREATE_NOTIFY = 16
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
DAMAGE_REPORT_NON_EMPTY = 3


def load(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit(f"first_frame: lib{name} is missing")
    return ctypes.CDLL(path)


x11 = load("X11")
damage = load("Xdamage")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
damage.XDamageQueryExtension.argtypes = [
    ctypes.c_void_p,
    ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_int),
]
damage.XDamageCreate.restype = ctypes.c_ulong
damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

# Windows come and go while they are watched; an error about one that is gone is no failure.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


class Event(ctypes.Structure):
    # The head that XCreateWindowEvent and XDamageNotifyEvent share, in a full XEvent union:
    # type, serial, send_event, display, then parent (create) or drawable (damage), window.
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("first", ctypes.c_ulong),
        ("second", ctypes.c_ulong),
        ("pad", ctypes.c_long * 20),
    ]


def name_of(display, window):
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or not name.value:
        return None
    value = name.value.decode("utf-8", "replace")
    x11.XFree(name)
    return value


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def cpu_ms(pid):
    # Nanoseconds on a processor, the first field of each thread's schedstat.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
            total += int(stat.read().split()[0])
    return total / 1e6


def why_not(program, status, said):
    if status is None:
        why = f"still drawing nothing after {TIMEOUT_S} s"
    elif status < 0:
        why = f"it ended by signal {-status}"
    else:
        why = f"it exited with status {status}"
    said.seek(0)
    lines = said.read().decode("utf-8", "replace").strip().splitlines()
    return why + ("; its last words: " + " / ".join(lines[-3:]) if lines else "; it said nothing")


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: first_frame.py TITLE PROGRAM [ARG...]")
    title, command = sys.argv[1], sys.argv[2:]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("first_frame: cannot open the display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not damage.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        sys.exit("first_frame: the X server has no Damage extension")
    damage_notify = event_base.value  # XDamageNotify is the extension's event 0
    root = x11.XDefaultRootWindow(display)
    x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(display, 0)

    # What the program says goes to a file, for the reason when no frame comes.
    said = tempfile.TemporaryFile()
    start = time.monotonic()
    program = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=said)
    event = Event()
    fd = x11.XConnectionNumber(display)
    elapsed = None
    try:
        while elapsed is None:
            if not x11.XPending(display):
                status = program.poll()
                if status is not None or time.monotonic() - start > TIMEOUT_S:
                    sys.exit(f"first_frame: no frame painted into \"{title}\": "
                             + why_not(program, status, said))
                select.select([fd], [], [], 0.05)
                continue
            x11.XNextEvent(display, ctypes.byref(event))
            if event.type == CREATE_NOTIFY:
                # Every new top-level window, the program's and a window manager's frames:
                # which one is the window is known by its title once it draws.
                damage.XDamageCreate(display, event.second, DAMAGE_REPORT_NON_EMPTY)
                x11.XFlush(display)
            elif event.type == damage_notify and name_of(display, event.first) == title:
                elapsed = (time.monotonic() - start) * 1000
        print(f"{elapsed:.1f} {peak_kib(program.pid)} {cpu_ms(program.pid):.1f}")
    finally:
        program.kill()
        program.wait()


if __name__ == "__main__":
    main()
