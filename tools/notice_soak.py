#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# Usage: notice_soak.py BUILD_DIR [--instances N] [--minutes M] [--keep]
#        notice_soak.py serve LOG          (the stand-in server it runs; not for use by hand)
#
# Many instances of the program on one Xvfb under openbox, each watching a file of its own
# that keeps changing, while an xterm holds the focus: every alert comes up unfocused and
# posts a notice. The alerts are dismissed as a user does (a click on 終了, sometimes after a
# click into the alert), and meanwhile the notification server is restarted (its numbers start
# again from 1, as a real server's do), stalled for 30 s, or the session bus itself is killed
# and started again at the same address; now and then an instance is ended by SIGTERM with its
# alert up, as a logout does, and started again.
#
# The stand-in server logs every notice with the process that sent it. At the end it judges:
#   - a notice must not stay up more than 2 s after its sender's alert closed (the time the
#     server was stopped does not count: it could not take the notice down then);
#   - no instance may close or replace a notice of another's;
#   - nothing may be left up once every alert has closed and every instance has ended;
# and that the soak did what it says: notices were posted and every kind of fault happened.
# Prints a line per fault and the figures; exits 1 on any breach.
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

GRACE = 2.0  # seconds a notice may outlive its alert: the withdrawal on its way
SEEN_LATE = 10.0  # seconds an alert may be up before the soak sees it: the notice comes first
NOTIFY = "org.freedesktop.Notifications"


def now():
    return time.time()


# --- the stand-in server --------------------------------------------------------------------

def serve(log_path):
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    log = open(log_path, "a", encoding="utf-8", buffering=1)

    def pid_of(sender):
        return int(daemon.GetConnectionUnixProcessID(sender,
                                                     dbus_interface="org.freedesktop.DBus"))

    class Server(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/org/freedesktop/Notifications")
            self.last = 0
            self.up = {}  # id -> pid of its sender

        @dbus.service.method(NOTIFY, in_signature="", out_signature="as")
        def GetCapabilities(self):
            return ["body", "actions"]

        @dbus.service.method(NOTIFY, in_signature="susssasa{sv}i", out_signature="u",
                             sender_keyword="sender")
        def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout,
                   sender=None):
            pid = pid_of(sender)
            if replaces and replaces in self.up:
                nid = int(replaces)
                if self.up[nid] != pid:
                    log.write("%f foreign-replace id=%d pid=%d owner=%d\n"
                              % (now(), nid, pid, self.up[nid]))
            else:  # a number it does not know: a new notice, as real services do
                self.last += 1
                nid = self.last
            self.up[nid] = pid
            log.write("%f notify id=%d pid=%d replaces=%d\n" % (now(), nid, pid, replaces))
            return dbus.UInt32(nid)

        @dbus.service.method(NOTIFY, in_signature="u", out_signature="", sender_keyword="sender")
        def CloseNotification(self, nid, sender=None):
            pid = pid_of(sender)
            owner = self.up.pop(int(nid), None)
            if owner is not None and owner != pid:
                log.write("%f foreign-close id=%d pid=%d owner=%d\n" % (now(), nid, pid, owner))
            log.write("%f close id=%d pid=%d\n" % (now(), nid, pid))
            if owner is not None:
                self.NotificationClosed(nid, 3)

        @dbus.service.signal(NOTIFY, signature="uu")
        def NotificationClosed(self, nid, reason):
            pass

        @dbus.service.signal(NOTIFY, signature="us")
        def ActionInvoked(self, nid, key):
            pass

    name = dbus.service.BusName(NOTIFY, bus, do_not_queue=True)
    Server()
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, loop.quit)
    log.write("%f ready pid=%d\n" % (now(), os.getpid()))
    loop.run()
    log.write("%f end pid=%d\n" % (now(), os.getpid()))
    del name


# --- the soak --------------------------------------------------------------------------------

class Soak:
    def __init__(self, build, work, instances, minutes):
        self.program = os.path.join(os.path.abspath(build), "src", "app", "korrivel")
        self.work = work
        self.instances = instances
        self.minutes = minutes
        self.children = []
        self.events = open(os.path.join(work, "events.log"), "a", encoding="utf-8", buffering=1)
        self.server_log = os.path.join(work, "server.log")
        self.bus_path = os.path.join(work, "bus.socket")
        self.env = dict(os.environ)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.bus_path
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
        os.mkdir(self.env["XDG_RUNTIME_DIR"], 0o700)
        self.bus = None
        self.server = None
        self.stopped = False
        self.faults = {"server restarted": 0, "server stalled 30 s": 0, "bus restarted": 0,
                       "instance ended by SIGTERM": 0}
        self.seed = int(os.environ.get("SEED", "0")) or random.SystemRandom().randrange(1, 2**31)
        self.rng = random.Random(self.seed)
        # Every kind of fault in turn, each round in an order of its own.
        self.kinds = []
        self.failures = []  # what the soak saw go wrong besides the notices

    def note(self, what):
        self.events.write("%f %s\n" % (now(), what))

    def spawn(self, args, **kwargs):
        process = subprocess.Popen(args, env=kwargs.pop("env", self.env),
                                   stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), **kwargs)
        self.children.append(process)
        return process

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, check=False)
        return result.stdout.split()

    def start_display(self):
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                    "-nolisten", "tcp"], pass_fds=(write,))
        os.close(write)
        number = b""
        deadline = now() + 10
        while not number.endswith(b"\n") and now() < deadline:
            number += os.read(read, 16)
        os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.spawn(["openbox"])
        time.sleep(1.5)

    def start_bus(self):
        if os.path.exists(self.bus_path):
            os.unlink(self.bus_path)
        self.bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                               "--address=unix:path=" + self.bus_path])
        for _ in range(100):
            if os.path.exists(self.bus_path):
                break
            time.sleep(0.05)
        self.note("bus up")

    def start_server(self):
        before = self.count_ready()
        self.server = self.spawn([sys.executable, os.path.abspath(__file__), "serve",
                                  self.server_log],
                                 stderr=open(os.path.join(self.work, "server.err"), "a"))
        for _ in range(200):
            if self.count_ready() > before:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("the stand-in notification server did not start")
        self.note("server up pid=%d" % self.server.pid)

    def count_ready(self):
        if not os.path.exists(self.server_log):
            return 0
        with open(self.server_log, encoding="utf-8") as log:
            return sum(1 for line in log if " ready " in line)

    def end_server(self, how=signal.SIGTERM):
        if self.stopped:
            self.server.send_signal(signal.SIGCONT)
            self.resumed()
        self.server.send_signal(how)
        self.server.wait()
        self.note("server gone pid=%d" % self.server.pid)

    def resumed(self):
        self.stopped = False
        self.note("server resumed")

    def start_focus_holder(self):
        holder = self.spawn(["xterm", "-geometry", "60x10+1300+900", "-title", "holds-focus",
                             "-e", "sleep", "100000"])
        for _ in range(100):
            found = self.xdotool("search", "--pid", str(holder.pid), "--name", "^holds-focus$")
            if found:
                self.holder = found[0]
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("the xterm never appeared")
        self.focus_holder()

    def focus_holder(self):
        self.xdotool("mousemove", "--window", self.holder, "40", "40", "click", "1")

    def start_instance(self, index):
        folder = os.path.join(self.work, "instance-%d" % index)
        os.makedirs(folder, exist_ok=True)
        watched = os.path.join(folder, "watched.log")
        with open(watched, "a", encoding="ascii") as out:
            out.write("x\n")
        with open(os.path.join(folder, "data.txt"), "wb") as out:
            out.write(('"%s","true",1,"changed %d","",""," "\r\n' % (watched, index))
                      .encode("ascii"))
        env = dict(self.env, QT_QPA_PLATFORM="xcb")
        process = self.spawn([self.program], cwd=folder, env=env,
                             stderr=open(os.path.join(folder, "program.log"), "a"))
        main = None
        for _ in range(150):
            found = self.xdotool("search", "--onlyvisible", "--pid", str(process.pid),
                                 "--name", "^Korrivel for Win95$")
            if found:
                main = found[0]
                break
            time.sleep(0.1)
        if main is None:
            raise RuntimeError("instance %d: the main window never appeared" % index)
        time.sleep(0.5)
        self.xdotool("windowactivate", "--sync", main)
        self.xdotool("mousemove", "--window", main, "25", "10", "click", "1")  # スタート
        time.sleep(0.3)
        self.focus_holder()
        self.note("instance %d started pid=%d" % (index, process.pid))
        return {"index": index, "process": process, "watched": watched, "alert": None,
                "close_at": 0.0}

    def alerts(self):
        """pid -> the window of its open alert."""
        found = {}
        for window in self.xdotool("search", "--onlyvisible", "--name", "^Caution$"):
            pid = self.xdotool("getwindowpid", window)
            if pid:
                found[int(pid[0])] = window
        return found

    def dismiss(self, instance):
        window = instance["alert"]
        self.xdotool("windowactivate", "--sync", window)
        if self.rng.random() < 0.5:
            self.xdotool("mousemove", "--window", window, "276", "160", "click", "1")
            time.sleep(0.2)
        self.note("alert dismissed pid=%d" % instance["process"].pid)
        self.xdotool("mousemove", "--window", window, "360", "340", "click", "1")  # 終了
        time.sleep(0.2)
        self.focus_holder()

    def fault(self, instances):
        if not self.kinds:
            self.kinds = list(self.faults)
            self.rng.shuffle(self.kinds)
        kind = self.kinds.pop()
        self.faults[kind] += 1
        print("notice-soak: %s" % kind, flush=True)
        if kind == "server restarted":
            self.end_server()
            time.sleep(self.rng.uniform(0, 2))
            self.start_server()
        elif kind == "server stalled 30 s":
            self.server.send_signal(signal.SIGSTOP)
            self.stopped = True
            self.note("server stopped")
            self.resume_at = now() + 30
        elif kind == "bus restarted":
            self.bus.kill()
            self.bus.wait()
            self.note("bus gone")
            self.end_server(signal.SIGKILL)
            time.sleep(self.rng.uniform(0.5, 3))
            self.start_bus()
            self.start_server()
        else:
            # As a logout ends the session: with the alert up when there is one.
            with_alert = [i for i in instances if i["alert"]] or instances
            victim = self.rng.choice(with_alert)
            if victim["alert"]:
                self.note("alert closed pid=%d" % victim["process"].pid)  # goes with it
            victim["process"].terminate()
            try:
                victim["process"].wait(timeout=5)
            except subprocess.TimeoutExpired:
                victim["process"].kill()
                victim["process"].wait()
            self.note("instance %d ended pid=%d" % (victim["index"], victim["process"].pid))
            instances[instances.index(victim)] = self.start_instance(victim["index"])

    def run(self):
        self.start_display()
        self.start_bus()
        self.start_server()
        self.start_focus_holder()
        instances = []
        for index in range(self.instances):
            instances.append(self.start_instance(index))
            time.sleep(60.0 / self.instances - 1.0 if self.instances < 60 else 0)
        end = now() + self.minutes * 60
        next_change = next_fault = now()
        next_fault += 20
        self.resume_at = 0.0
        last_report = now()
        while now() < end:
            if now() >= next_change:
                for instance in instances:
                    with open(instance["watched"], "a", encoding="ascii") as out:
                        out.write("changed\n")
                next_change = now() + 5
            self.track(instances)
            for instance in instances:
                if instance["alert"] and now() >= instance["close_at"]:
                    self.dismiss(instance)
            if self.stopped and now() >= self.resume_at:
                self.server.send_signal(signal.SIGCONT)
                self.resumed()
                next_fault = max(next_fault, now() + 5)  # what it queued is answered first
            if now() >= next_fault and not self.stopped:
                self.fault(instances)
                next_fault = now() + self.rng.uniform(15, 30)
            if now() - last_report >= 60:
                print("notice-soak: %d of %d minutes" % ((now() - end) / 60 + self.minutes,
                                                        self.minutes), flush=True)
                last_report = now()
            time.sleep(0.3)
        # The end: the server answers again, no file changes, every alert is dismissed.
        if self.stopped:
            self.server.send_signal(signal.SIGCONT)
            self.resumed()
        # Every instance checks once more within its minute and may alert for the last change.
        quiet_until = now() + 70
        while now() < quiet_until:
            self.track(instances)
            for instance in instances:
                if instance["alert"]:
                    self.dismiss(instance)
            time.sleep(0.3)
        self.track(instances)
        time.sleep(GRACE + 1)
        for pid in self.alerts():
            self.failures.append("an alert of pid %d is still up at the end" % pid)
        self.note("alerts closed")
        for instance in instances:
            if instance["alert"]:
                self.failures.append("instance %d kept its alert" % instance["index"])
            # As a logout ends them; each takes its notice down if it still has one.
            instance["process"].terminate()
            try:
                instance["process"].wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.failures.append("instance %d did not end at SIGTERM" % instance["index"])
                instance["process"].kill()
        time.sleep(1)
        self.note("instances ended")
        self.end_server()
        self.events.flush()

    def track(self, instances):
        up = self.alerts()
        for instance in instances:
            window = up.get(instance["process"].pid)
            if window and not instance["alert"]:
                instance["alert"] = window
                instance["close_at"] = now() + self.rng.uniform(2, 20)
                self.note("alert open pid=%d" % instance["process"].pid)
            elif not window and instance["alert"]:
                instance["alert"] = None
                self.note("alert closed pid=%d" % instance["process"].pid)

    def stop(self):
        # Ended as they can clean up (an X server killed outright leaves its socket behind).
        for child in reversed(self.children):
            if child.poll() is None:
                child.send_signal(signal.SIGCONT)
                child.terminate()
                try:
                    child.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()


# --- the judgement ---------------------------------------------------------------------------

def parse(path):
    lines = []
    with open(path, encoding="utf-8") as log:
        for line in log:
            words = line.split()
            if len(words) < 2:
                continue
            fields = dict(w.split("=", 1) for w in words[2:] if "=" in w)
            lines.append((float(words[0]), words[1], fields, line.strip()))
    return lines


def judge(work):
    """The breaches, and figures of what the soak did."""
    events = parse(os.path.join(work, "events.log"))
    server = parse(os.path.join(work, "server.log"))
    breaches = []
    # Times when the server could not take a notice down: stopped, or gone with the bus.
    stopped = []
    since = None
    for t, what, _f, _l in events:
        if what == "server" and _l.endswith("stopped"):
            since = t
        elif what == "server" and _l.endswith("resumed") and since is not None:
            stopped.append((since, t))
            since = None
    # An alert is seen open a little after it opened (its notice may come first), and closes
    # at the click that closed it, a little before it is seen gone.
    alerts = {}  # pid -> [(open, close)]
    opened = {}
    clicked = {}
    for t, what, fields, line in events:
        if what == "alert" and " open " in line:
            opened[int(fields["pid"])] = t
        elif what == "alert" and " dismissed " in line:
            clicked[int(fields["pid"])] = t
        elif what == "alert" and " closed " in line:
            pid = int(fields["pid"])
            closed = clicked.pop(pid, t)
            alerts.setdefault(pid, []).append((opened.pop(pid, t), min(closed, t)))
    end_of_soak = events[-1][0]
    # Once every instance has ended, nothing of theirs may be up.
    ended = next((t for t, what, _f, line in events if line.endswith("instances ended")),
                 end_of_soak)
    for pid, t in opened.items():
        alerts.setdefault(pid, []).append((t, end_of_soak))

    # Each notice's time up: from its Notify to its close or its server's end.
    notices = []
    up = {}  # (server pid, id) -> (posted, sender)
    server_pid = None
    ends = {}
    for t, what, fields, line in server:
        if what == "ready":
            server_pid = int(fields["pid"])
        elif what in ("foreign-replace", "foreign-close"):
            breaches.append("%s: notice %s of pid %s, by pid %s"
                            % (what.replace("-", " "), fields["id"], fields["owner"],
                               fields["pid"]))
        elif what == "notify":
            key = (server_pid, int(fields["id"]))
            if key not in up:
                up[key] = (t, int(fields["pid"]))
        elif what == "close":
            key = (server_pid, int(fields["id"]))
            if key in up:
                posted, sender = up.pop(key)
                notices.append((posted, t, sender))
        elif what == "end":
            ends[int(fields["pid"])] = t
    # A server killed (with the bus) logs no end: the events say when it went.
    for t, what, fields, line in events:
        if what == "server" and "gone" in line:
            ends.setdefault(int(fields["pid"]), t)
    for (spid, nid), (posted, sender) in up.items():
        gone = ends.get(spid)
        if gone is None or gone >= ended:
            breaches.append("notice %d of pid %d still up after every instance had ended"
                            % (nid, sender))
            gone = end_of_soak
        notices.append((posted, gone, sender))

    def covered(pid, t):
        for start, stop in alerts.get(pid, []):
            if start - SEEN_LATE <= t <= stop + GRACE:
                return True
        for start, stop in stopped:
            if start <= t <= stop + GRACE:
                return True
        return False

    for posted, gone, sender in notices:
        if gone - posted <= GRACE:
            continue  # up no longer than that in all: whatever its alert did, not left behind
        t = posted
        while t < gone:
            if not covered(sender, t):
                breaches.append("a notice of pid %d was up %.1f s after its alert had closed"
                                % (sender, gone - t))
                break
            t += 0.1
    shown = sum(1 for t, what, f, l in server if what == "notify" and f.get("replaces") == "0")
    return breaches, {"alerts": sum(len(v) for v in alerts.values()), "notices": shown}


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "serve":
        serve(sys.argv[2])
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--instances", type=int, default=8)
    parser.add_argument("--minutes", type=float, default=8)
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    program = os.path.join(options.build, "src", "app", "korrivel")
    if not os.access(program, os.X_OK):
        print("notice-soak: no program at %s" % program, file=sys.stderr)
        return 2
    for tool in ("Xvfb", "openbox", "xterm", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            print("notice-soak: %s is missing" % tool, file=sys.stderr)
            return 2
    # Ended from outside, it still ends what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = tempfile.mkdtemp(prefix="notice-soak.")
    soak = Soak(options.build, work, options.instances, options.minutes)
    print("notice-soak: %d instances for %g minutes (and a minute to start them)"
          % (options.instances, options.minutes), flush=True)
    try:
        soak.run()
    finally:
        soak.stop()
    breaches, figures = judge(work)
    breaches += soak.failures
    print("notice-soak: %d alerts, %d notices posted (SEED=%d); faults: %s"
          % (figures["alerts"], figures["notices"], soak.seed,
             ", ".join("%s %d" % (k, v) for k, v in soak.faults.items())))
    for breach in breaches:
        print("notice-soak: FAILED: " + breach)
    if figures["notices"] == 0 or 0 in soak.faults.values():
        print("notice-soak: FAILED: the soak posted no notice or missed a kind of fault")
        breaches.append("nothing tried")
    if options.keep or breaches:
        print("notice-soak: logs in %s" % work)
    else:
        shutil.rmtree(work)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
