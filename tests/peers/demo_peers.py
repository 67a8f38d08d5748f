#!/usr/bin/env python3
"""The demo console's peers on loopback: a DAW that announces itself and plays a session, the
panel units, and with --devices the outside devices. scripts/run starts it beside the console
program; the demo's tests drive it through stdin.

Started with:
  --work DIR         folder for the serial line's links (with --devices)
  --offset N         the console's port offset (KVX_NET_PORTOFFSET, default 0)
  --console-pid PID  ends everything once that process has ended
  --units 1.16,...   the panel units (default the demo's 1.16 to 1.27 and 2.1 to 2.16)
  --devices          also the monitor controller (on a pseudo-terminal pair made by socat,
                     its far end linked as DIR/monitor_line), the mic preamps, the video
                     player and the extension bay
  --no-session       the DAW plays nothing by itself (the tests move it)
  --quiet            passes on neither the DAW's acknowledgements nor what the panel units
                     and devices receive, only their state: listening, connected, closed,
                     units present, errors (a log of it stays small)

The peers, each on the console's fixed port moved by the offset:
  daw      tests/peers/hui_daw.py, the relay and DAW of the PC at 127.0.0.2 on port 47585,
           with the outputs below
  host     tests/peers/hello_host.py, that PC's announcer on 127.0.0.2: every 2 s it announces
           to 127.0.0.1:55766 that it runs this build's engine kind
  panel    tests/peers/panel_unit.py, the units at 127.10.<group>.<unit>:47526, reporting
           firmware 1.5.2.97
  services tests/peers/panel_services.py, the same units' command services on port 9020 (the
           firmware page's Update and Confirm program them)
  monitor, preamp (127.0.0.1:7010), video (127.0.0.1:36880), bay (127.0.0.1:52222)

Every line a peer prints comes out on stdout as {"peer": name, "line": text}, {"ready": true}
once every peer listens ({"ready": false} when one did not start: a port of its was taken) and
{"ended": true} once every peer has ended. What the DAW receives
from the console comes out one line each, also with --quiet:
  {"daw": "key", "unit": u, "key": "0x0E04", "down": true}      a key (a strip key with
                                                                "strip": s as well)
  {"daw": "touch", "unit": u, "strip": s, "down": true}         a fader touched or let go
  {"daw": "fader", "unit": u, "strip": s, "value": v}           a fader moved (0 .. 511)
Lines on stdin:
  <peer> <text>      the text goes to that peer's stdin as it stands
  quit               ends the peers and this program
The session, once the console has connected to the DAW: sixteen named tracks, the time code
running at 30 frames a second, meters on every strip, the play lamp, track 1's fader moving up
and down every few seconds and track 3's record lamp blinking. The session's transport answers
the DAW's Stop and Play keys: Stop (0x0E03) stops it (the play lamp goes out and the time code
stands), Play (0x0E04) plays on.

Standard library only (and socat for --devices).
"""

import argparse
import json
import math
import os
import select
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TRACKS = ["Kick", "Snre", "HiHt", "Bass", "Gtr1", "Gtr2", "Keys", "Pad ",
          "Vox1", "Vox2", "BVs ", "Horn", "Str ", "Perc", "FX  ", "Room"]
DEMO_UNITS = ",".join(["1.%d" % u for u in range(16, 28)] + ["2.%d" % u for u in range(1, 17)])
# The firmware version the panel units report (their five version words): one step older
# than the image scripts/demoarchive puts in the demo's Archive folder.
UNIT_VERSION = "1.5.2.97.0"
# The DAW's outputs in the order of its output V-pot, which stops at both ends: none, the six
# main outputs and eight buses (consoles/demo/hui_outs.names is what the engine learns of them).
OUTPUTS = [" - ", "MA", "MB", "MC", "MD", "ME", "MF"] + ["G%02d" % b for b in range(1, 9)]

# The DAW's session: its sixteen named tracks.
SESSION = json.dumps({"cmd": "session", "tracks": [{"name": n} for n in TRACKS]})

out_lock = threading.Lock()


def emit(obj):
    with out_lock:
        sys.stdout.write(json.dumps(obj, separators=(",", ":")) + "\n")
        sys.stdout.flush()


class Peer:
    """One peer program: its stdin takes lines, its stdout lines are passed on."""

    quiet = False

    def __init__(self, name, args, on_line=None):
        self.name = name
        self.on_line = on_line
        self.lock = threading.Lock()
        self.started = threading.Event()  # the peer has printed its first line
        self.first = None  # that line
        # A session of its own: a Ctrl+C at the terminal reaches the console, which ends, and
        # then this program ends the peers in order.
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for raw in self.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if self.first is None:
                self.first = line
            self.started.set()
            if not (Peer.quiet and any(t in line for t in TRAFFIC)):
                emit({"peer": self.name, "line": line})
            if self.on_line:
                self.on_line(line)

    def send(self, text):
        with self.lock:
            try:
                self.proc.stdin.write((text + "\n").encode())
                self.proc.stdin.flush()
            except (BrokenPipeError, ValueError):
                pass

    def stop(self):
        try:
            self.proc.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.proc.wait(2)
        except subprocess.TimeoutExpired:
            self.proc.terminate()
            try:
                self.proc.wait(2)
            except subprocess.TimeoutExpired:
                self.proc.kill()


# What the peers print of each datagram, frame, packet or item they receive, and the DAW's
# acknowledgements and raw key and fader reports: left out by --quiet.
TRAFFIC = ('{"to":', '{"size":', '{"kind":', '"command":', '"event": "ack"', '"event": "item"',
           '"event": "key"', '"event": "fader"', '{"flash":')


def daw_received(event):
    """The line that tells what the DAW received, for its key and fader reports (else None).
    A key's zone 0 to 7 is a strip; port 0 of a strip's zone is its fader's touch."""
    kind = event.get("event")
    if kind == "fader":
        return {"daw": "fader", "unit": event["unit"], "strip": event["strip"],
                "value": event["value"]}
    if kind != "key":
        return None
    key, down = event["key"], bool(event["down"])
    zone, port = key >> 8, key & 0x07
    if zone < 8 and port == 0:
        return {"daw": "touch", "unit": event["unit"], "strip": zone, "down": down}
    record = {"daw": "key", "unit": event["unit"], "key": "0x%04X" % key, "down": down}
    if zone < 8:
        record["strip"] = zone
    return record


def python(script, *args):
    return [sys.executable, os.path.join(HERE, script)] + [str(a) for a in args]


def timecode_hex(frames):
    """The DAW's time-code message digits of hh:mm:ss:ff at 30 frames, last digit first."""
    ff = frames % 30
    s = frames // 30
    digits = "%02d%02d%02d%02d" % (s // 3600 % 24, s // 60 % 60, s % 60, ff)
    return " ".join("%02X" % int(d) for d in reversed(digits))


class Session:
    """What the DAW plays while the console is connected: ten steps a second."""

    def __init__(self, daw):
        self.daw = daw
        self.connected = threading.Event()
        self.tick = 0
        self.frames = 0  # the time code's frames, counted while playing
        self.playing = True

    def on_daw(self, line):
        try:
            event = json.loads(line)
        except ValueError:
            return
        if event.get("event") in ("key", "fader"):
            return
        if event.get("event") == "connected":
            self.connected.set()
        elif event.get("event") == "closed":
            self.connected.clear()
        elif event.get("event") == "present" and event.get("unit") == 0 and event.get("present"):
            # The DAW's counter shows time code: its mode lamp, lit on the master unit once it
            # is there, makes the console read the digits as hours, minutes, seconds, frames.
            self.lamp(0, 0x16, 0, True)

    def on_key(self, key, down):
        """The transport's Stop and Play keys, pressed on the DAW's master unit."""
        if not down or key not in (0x0E03, 0x0E04):
            return
        self.playing = key == 0x0E04
        self.lamp(0, 0x0E, 4, self.playing)

    def run(self):
        while True:
            self.connected.wait()
            self.daw.send(SESSION)
            while self.connected.is_set():
                self.step()
                time.sleep(0.1)

    def frame(self, unit, hexbytes):
        self.daw.send(json.dumps({"cmd": "send", "unit": unit, "hex": hexbytes}))

    def lamp(self, unit, zone, port, on):
        self.frame(unit, "B0 0C %02X B0 2C %02X" % (zone, port | (0x40 if on else 0)))

    def step(self):
        t = self.tick
        self.tick += 1
        if self.playing:
            self.frames += 3
        self.daw.send(json.dumps({"cmd": "timecode", "hex": timecode_hex(self.frames)}))
        # Meters: every strip its own slow swell, both sides.
        for unit in range(2):
            for strip in range(8):
                track = unit * 8 + strip
                level = int(5 + 4 * math.sin(t / (4.0 + track % 5) + track))
                self.frame(unit, "A0 %02X %02X" % (strip, level))
                self.frame(unit, "A0 %02X %02X" % (strip, 0x10 | max(0, level - 1)))
        if t % 50 == 0 and self.playing:
            self.lamp(0, 0x0E, 4, True)  # play
        # Track 3's record lamp blinks once a second (on the strip that shows the track).
        if t % 5 == 0:
            self.daw.send(json.dumps({"cmd": "tracklamp", "track": 2, "port": 7, "on": (t // 5) % 2 == 0}))
        # Track 1's fader: up and down over six seconds, resting between. It is the track's,
        # wherever the surfaces' window stands: while the console moves the window (reading
        # the tracks, a track sync) another track is on the first strip, and its fader stays.
        phase = t % 80
        if phase < 60:
            value = int(260 * math.sin(math.pi * phase / 60.0))
            self.daw.send(json.dumps({"cmd": "trackfader", "track": 0, "value": value}))


def pidgone(pid):
    """A descriptor that becomes readable once the process has ended (None: it has)."""
    try:
        return os.pidfd_open(pid)
    except (OSError, AttributeError):
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", default=".")
    ap.add_argument("--offset", type=int, default=int(os.environ.get("KVX_NET_PORTOFFSET") or 0))
    ap.add_argument("--console-pid", type=int, default=0)
    ap.add_argument("--units", default=DEMO_UNITS)
    ap.add_argument("--devices", action="store_true")
    ap.add_argument("--no-session", action="store_true")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    Peer.quiet = args.quiet
    signal.signal(signal.SIGINT, signal.SIG_IGN)  # the console's end ends this program

    def terminated(signum, frame):
        # (once: the peers are then ended in order, which a second signal would cut short)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, terminated)
    port = lambda fixed: fixed + args.offset

    peers = {}
    session = None
    def on_daw(line):
        if line.startswith("{") and ('"event": "key"' in line or '"event": "fader"' in line):
            try:
                record = daw_received(json.loads(line))
            except (ValueError, KeyError, TypeError):
                record = None
            if record is not None:
                emit(record)
                if session and record["daw"] == "key" and record["unit"] == 0:
                    session.on_key(int(record["key"], 16), record["down"])
            return
        if session:
            session.on_daw(line)

    daw = Peer("daw", python("hui_daw.py", "--host", "127.0.0.2", "--port", port(47585)),
               on_line=on_daw)
    peers["daw"] = daw
    daw.send(json.dumps({"cmd": "outputs", "names": OUTPUTS, "clamp": True}))
    daw.send(json.dumps({"cmd": "keys", "on": True}))
    daw.send(json.dumps({"cmd": "faders", "on": True}))
    if not args.no_session:
        # The tracks are the session's before the console first connects: the names it reads
        # first are theirs.
        daw.send(SESSION)
        session = Session(daw)
        threading.Thread(target=session.run, daemon=True).start()
    peers["host"] = Peer("host", python("hello_host.py", "--source", "127.0.0.2",
                                        "--port", port(55766)))
    peers["panel"] = Peer("panel", python("panel_unit.py", "--units", args.units,
                                          "--port", port(47526), "--console", "127.0.0.1",
                                          "--prefix", "127.10",
                                          "--broadcast", "127.255.255.255",
                                          "--version", UNIT_VERSION))
    peers["services"] = Peer("services", python("panel_services.py", "--units", args.units,
                                                 "--offset", args.offset, "--prefix", "127.10",
                                                 "--ports", "9020"))
    peers["services"].send("firmware OK %s x" % ".".join(UNIT_VERSION.split(".")[:4]))
    if args.devices:
        line = os.path.abspath(os.path.join(args.work, "monitor_line"))
        near = os.path.abspath(os.path.join(args.work, "monitor_peer"))
        # The python peers end when their stdin closes; socat when this program ends.
        peers["socat"] = Peer("socat", ["setpriv", "--pdeathsig", "TERM", "socat",
                                        "pty,raw,echo=0,link=" + line,
                                        "pty,raw,echo=0,link=" + near])
        for _ in range(100):
            if os.path.exists(near):
                break
            time.sleep(0.05)
        peers["monitor"] = Peer("monitor", python("monitor_unit.py", near))
        peers["preamp"] = Peer("preamp", python("osc_preamp.py", "--port", port(7010)))
        peers["video"] = Peer("video", python("video_player.py", "--port", port(36880)))
        peers["bay"] = Peer("bay", python("ext_bay.py", "--port", port(52222)))

    # Every peer that says when it is listening has said so (socat says nothing: its link is
    # there already). One that ended at its start instead (its port was another program's:
    # its last words "OSError: [Errno 98] Address already in use") makes the line
    # {"ready": false}, after everything it said.
    ready = True
    for name, peer in peers.items():
        if name == "socat":
            continue
        if not peer.started.wait(30):
            emit({"error": "not started", "peer": name})
            ready = False
        elif peer.first.startswith("Traceback") or peer.proc.poll() is not None:
            peer.reader.join(5)
            emit({"error": "not started", "peer": name})
            ready = False
    emit({"ready": ready})

    announcement = json.dumps({"send": {
        "to": "127.0.0.1",
        "adapters": [{"address": "127.0.0.2", "mask": "255.0.0.0", "dhcp": "0.0.0.0",
                      "mac": "02:00:00:00:00:01"}],
        "texts": ["DEMODAW", "E_THU(1);E_HUI(1)", "", "Scripted DAW"]}})

    def announce():
        while True:
            peers["host"].send(announcement)
            time.sleep(2.0)

    threading.Thread(target=announce, daemon=True).start()

    watched = pidgone(args.console_pid) if args.console_pid else None
    if args.console_pid and watched is None:
        readers = []  # the console has ended already
    else:
        readers = [sys.stdin.fileno()] + ([watched] if watched is not None else [])
    try:
        serve(readers, watched, peers)
    finally:
        for name in reversed(list(peers)):
            peers[name].stop()
        emit({"ended": True})


def serve(readers, watched, peers):
    """Carries out the commands until quit, the end of stdin or the console's end."""
    pending = b""
    while readers:
        ready, _, _ = select.select(readers, [], [])
        if watched is not None and watched in ready:
            break
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            if watched is None:
                break
            readers = [watched]  # no more commands: wait for the console's end
            continue
        pending += chunk
        quit = False
        while b"\n" in pending:
            text, pending = pending.split(b"\n", 1)
            name, _, rest = text.decode().strip().partition(" ")
            if name == "quit":
                quit = True
            elif name in peers:
                peers[name].send(rest)
            elif name:
                emit({"error": "no such peer", "peer": name})
        if quit:
            break


if __name__ == "__main__":
    main()
