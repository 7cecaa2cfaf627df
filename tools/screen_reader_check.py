#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage (inside a D-Bus session on an X display, as tools/check-screen-reader.sh runs it):
# screen_reader_check.py PROGRAM WORK_DIR. Starts the AT-SPI bus, openbox and Orca, then the
# program in WORK_DIR, and works it from the keyboard as a blind user would, checking at each
# step what Orca says (the SPEECH OUTPUT lines of its debug log): the main window and its menu,
# the settings window filled in and saved, the watch started, the alert opening while an xterm
# has the focus, then 確認, the alert's 終了 and the main window's 終了. Prints what was said
# at each step; exits 1 at the first step that did not hear what it expects.
import os
import re
import subprocess
import sys
import threading
import time
import tty

program, work = sys.argv[1], sys.argv[2]
orca_log = os.path.join(work, "orca.log")
watched = os.path.join(work, "watched.log")
edited = os.path.join(work, "edited")
started = []


def start(*command, **options):
    log = open(os.path.join(work, os.path.basename(command[0]) + ".out"), "w")
    process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                               **options)
    started.append(process)
    return process


def stop_all():
    for process in reversed(started):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout


def window(title):
    found = xdotool("search", "--name", f"^{re.escape(title)}$").split()
    return found[0] if found else None


class Speech:
    """What Orca has said, read from its debug log as it writes it."""

    entry = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*\{", re.S)

    def __init__(self):
        # Orca writes its log through a buffer, flushed only now and then, unless the log is a
        # terminal: it gets one, and a copy of what comes goes to orca.log.
        self.master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self.text = ""
        self.lock = threading.Lock()
        self.heard = 0  # entries already taken by earlier steps
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        with open(orca_log, "w", encoding="utf-8") as copy:
            while True:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                text = chunk.decode("utf-8", errors="replace")
                copy.write(text)
                copy.flush()
                with self.lock:
                    self.text += text

    def said(self):
        with self.lock:
            text = self.text
        return [re.sub(r"\s*\n\s*", " ", said) for said in self.entry.findall(text)]

    def expect(self, step, patterns, timeout=10.0):
        """Waits until what was said since the last step matches every pattern, in order."""
        deadline = time.monotonic() + timeout
        while True:
            new = self.said()[self.heard:]
            spoken = " | ".join(new)
            position, missing = 0, None
            for pattern in patterns:
                match = re.compile(pattern).search(spoken, position)
                if not match:
                    missing = pattern
                    break
                position = match.end()
            if missing is None or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        # Later speech belongs to the next step: keep what the last match took.
        self.heard += len(new)
        print(f"{'ok  ' if missing is None else 'FAIL'} {step}: {spoken or '(nothing)'}")
        if missing is not None:
            print(f"     expected /{missing}/", file=sys.stderr)
            stop_all()
            sys.exit(1)


def key(*names, pause=0.4):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(pause)


def fail(message):
    print("FAIL " + message)
    stop_all()
    sys.exit(1)


button = r"(push )?button"  # at-spi2-core 2.46 says push button, 2.5x button

# The screen reader's side: the accessibility bus, a desktop saying a screen reader runs (as
# GNOME's settings do when Orca is turned on), a window manager, Orca.
start("/usr/libexec/at-spi-bus-launcher", "--launch-immediately")
time.sleep(1)
subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                "string:org.a11y.Status", "string:ScreenReaderEnabled",
                "variant:boolean:true"], check=True, capture_output=True)
start("openbox")
os.makedirs(os.path.join(work, "orca"), exist_ok=True)
speech = Speech()
start("orca", "--debug-file", speech.path, "-u", os.path.join(work, "orca"))
speech.expect("Orca starts", [r"Screen reader on"], timeout=20)

# The program, on a data.txt whose editor leaves a mark of each start.
editor = os.path.join(work, "editor.sh")
with open(editor, "w") as script:
    script.write(f"#!/bin/sh\necho \"$@\" >>{edited}\n")
os.chmod(editor, 0o755)
with open(watched, "w") as f:
    f.write("x\n")
with open(os.path.join(work, "data.txt"), "wb") as data:
    data.write(f'"{watched}","{editor}",1,"","","確認してください"," "\r\n'.encode("cp932"))
environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
korrivel = start(program, cwd=work, env=environment)
speech.expect("the main window opens", [r"Korrivel for Win95 frame"], timeout=20)

# The main window: Tab finds nothing to stop on; Alt opens the menu bar, the arrows go along it
# over the blank item, which says nothing.
key("Tab")
key("alt")
speech.expect("Alt", [r"スタート"])
key("Right")
speech.expect("Right", [r"設定"])
key("Right")
speech.expect("Right, over the blank item", [r"^(?!.*\s{5}).*終了"])
key("Left")
speech.expect("Left", [r"設定"])

# The settings window: each box by its caption; the first text typed; ＯＫ pressed.
key("Return", pause=1)
speech.expect("Return on 設定 opens the settings", [r"Option", r"チェックファイル"])
key("Tab")
speech.expect("Tab", [r"チェック間隔", r"分"])
key("Tab")
speech.expect("Tab", [r"使用するエディタ"])
key("Tab")
speech.expect("Tab", [r"表示文字列（１）"])
xdotool("type", "--delay", "50", "Log grew")
key("Tab")
speech.expect("Tab", [r"表示文字列（２）"])
key("Tab")
speech.expect("Tab", [r"表示文字列（３）"])
key("Tab")
speech.expect("Tab", [r"空白.*radio button"])
key("Tab")
speech.expect("Tab", [r"ＯＫ.*" + button])
key("Return", pause=1)
speech.expect("Return on ＯＫ saves and closes", [r"Korrivel for Win95 frame"])
with open(os.path.join(work, "data.txt"), "rb") as data:
    saved = data.read().decode("cp932")
if '"Log grew"' not in saved:
    fail(f"data.txt after ＯＫ: {saved!r}")

# Start from the menu bar; then the bar offers 中断 first.
key("alt")
speech.expect("Alt", [r"スタート"])
key("Return")
key("alt")
speech.expect("Return on スタート starts the watch; Alt again", [r"中断"])
key("Escape")

# Another program takes the focus; the file grows; the alert opens behind it and is read out.
start("xterm", "-T", "term")
for _ in range(50):
    if window("term"):
        break
    time.sleep(0.1)
xdotool("windowactivate", "--sync", window("term"))
with open(watched, "a") as f:
    f.write("grown\n")
speech.expect("the alert opens while the xterm has the focus",
              [r"Caution", r"Log grew", r"確認してください"], timeout=75)

# The user switches to it (Alt+Tab would), and after a pause 確認 starts the editor; Tab, and
# Space held for a second, 終了 closes it (an alert that opened without the focus lets the keys
# act only so, see README).
xdotool("windowactivate", "--sync", window("Caution"))
speech.expect("switching to the alert", [r"Caution", r"確認.*" + button])
time.sleep(1.5)
key("Return", pause=1)
for _ in range(50):
    if os.path.exists(edited):
        break
    time.sleep(0.1)
else:
    fail("Return on 確認 started no editor")
print(f"ok   Return on 確認 started the editor with {open(edited).read().strip()!r}")
key("Tab")
speech.expect("Tab", [r"終了.*" + button])
time.sleep(1.5)
xdotool("keydown", "space")
time.sleep(1.5)
xdotool("keyup", "space")
time.sleep(1)
if window("Caution"):
    fail("Space held on 終了 left the alert open")
print("ok   Space held on 終了 closed the alert")
if window("Caution"):
    fail("the alert is still open after 終了")

# Back to the main window (Alt+Tab would), and its 終了, from the menu bar.
xdotool("windowactivate", "--sync", window("Korrivel for Win95"))
speech.expect("switching to the main window", [r"Korrivel for Win95 frame"])
key("alt")
key("Left")
speech.expect("Alt, Left", [r"終了"])
key("Return")
try:
    korrivel.wait(5)
except subprocess.TimeoutExpired:
    fail("Return on 終了 left the program running")
print(f"ok   Return on 終了 ended the program (status {korrivel.returncode})")
stop_all()
