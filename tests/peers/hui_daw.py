#!/usr/bin/env python3
"""A stand-in for KVXD and the DAW behind it, for the HUI tests.

It listens on 127.0.0.1 (or the loopback address --host; a free port, or --port), prints that port as its first line
({"event": "listening", "port": N}) and then speaks JSON lines: commands on stdin, events on
stdout. It serves one console connection at a time; a new connection replaces the old one.

Relay: every frame from the console is checked (FD, 80-83, the MIDI bytes of one whole
message, FF; no FD or FF inside) and each violation is reported. Frames can be sent to the
console whole, as raw bytes (garbage, over-long frames, running status) or from the MIDI
vector file (--vectors).

DAW: pings each unit every second and counts it present only while 90 00 7F came back
within 2 s; sends its state only to present units. A session of named tracks with
automation modes, outputs, lamps, faders, rings and meters; banks on the bank and channel
keys (bank right stops at the last partial bank, strips past the end show blanks); shows
the automation modes while Auto is held and the output names while Output is held (or
latched in assign mode); steps a strip's output on its V-pot in assign mode and turns its
track's pan on it otherwise (each turn reported: {"event": "output", "track", "output"} and
{"event": "pan", "track", "pan"}, the pan -100 .. 100); shows prompts and time code on demand.

Commands ({"cmd": ...}; each is answered by {"event": "ack", "cmd": ..., "seq": n} once done):
  stats                         -> {"event": "stats", "frames": [4], "violations": n,
                                    "connections": n, "present": [4], "offset": n,
                                    "bytes": n}
  close                         closes the console connection (a new one is accepted)
  send unit hex                 one frame to the console
  raw hex                       bytes as they stand
  replay name unit              the blocks of an rx vector, one frame each
  daw on                        DAW pinging and state on or off (on at start)
  units n                       the DAW pings units 0 .. n - 1 only (4 at start)
  session tracks                [{"name", "auto", "output"}...]: a new session, window at 0
  display upper lower           the main display (unit 0)
  timecode hex                  a time-code message with these digit bytes (unit 0)
  fader unit strip value        the DAW moves that strip's fader (0 .. 511) and sends it
  trackfader track value        the DAW moves that track's fader (0 .. 511) and sends it to
                                the strip that shows the track (none while the window
                                shows other tracks: the surfaces get it when they show it)
  tracklamp track port on       the DAW sets that track's mute (port 2), solo (3) or record
                                arm (7) lamp and lights it on the strip that shows the track
  keys on / frames on           report {"event": "key"} / {"event": "frame"} for what comes
  faders on                     report {"event": "fader", "unit", "strip", "value"} for every
                                fader position that comes (0 .. 511)
  outputs names [clamp]         the DAW's output names (4 characters each) in V-pot order;
                                with clamp the output V-pot stops at both ends instead of
                                wrapping; every track's output goes back to the first
  flip refuse                   the fader-flip key (0x0C03) toggles a unit's flip lamp, or
                                with refuse true is ignored (flip lamps off at start)
  quit
"""

import argparse
import json
import os
import select
import socket
import sys
import threading
import time

FD, FF = 0xFD, 0xFF
HEADER = bytes([0xF0, 0x00, 0x00, 0x66, 0x05, 0x00])
UNITS = 4
STRIPS = 8

# Automation mode texts and the mode keys (0x18 ports).
MODE_TEXT = {0: "Wrt ", 1: "Read", 2: "Ltch", 3: "Tch ", 4: "Off ", 5: "Trim"}
MODE_OF_KEY = {0x1804: 0, 0x1802: 1, 0x1801: 2, 0x1805: 3, 0x1803: 4, 0x1800: 5}
MODE_OF_NAME = {"write": 0, "read": 1, "latch": 2, "touch": 3, "off": 4, "trim": 5}

ASSIGN_KEYS = {0x0B07: "sendA", 0x0B06: "sendB", 0x0B05: "sendC", 0x0B04: "sendD",
               0x0B03: "sendE", 0x0B02: "pan", 0x0B01: "input", 0x0B00: "output"}
KEY_OF_ASSIGN = {v: k for k, v in ASSIGN_KEYS.items()}
ASSIGN_TEXT = {"pan": "pan ", "sendA": "sndA", "sendB": "sndB", "sendC": "sndC",
               "sendD": "sndD", "sendE": "sndE", "input": "inpt", "output": "outp"}
SEND_STEPS = [4, 8, 16, 16, 16, 18, 16, 16, 16, 8, 4]
SEND_CUMUL = [sum(SEND_STEPS[:p]) for p in range(12)]
OUTPUTS = ["A 1 ", "A 2 ", "A 3 ", "A 4 ", "B 1 ", "B 2 ", "Bus1", "Bus2"]
CLAMP = [False]  # the output V-pot stops at the ends of OUTPUTS

# A strip's lamps that show a track's state, by their port.
TRACK_LAMPS = {2: "mute", 3: "solo", 7: "arm"}

KEY_CHANNELLEFT, KEY_BANKLEFT, KEY_CHANNELRIGHT, KEY_BANKRIGHT = 0x0A00, 0x0A01, 0x0A02, 0x0A03
KEY_AUTO, KEY_ASSIGN, KEY_FLIP = 0x1902, 0x0C00, 0x0C03

out_lock = threading.Lock()


def emit(obj):
    with out_lock:
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()


def hexof(b):
    return " ".join("%02X" % x for x in b)


def unhex(text):
    return bytes(int(t, 16) for t in text.split())


def text4(s):
    return (s + "    ")[:4]


class Track:
    def __init__(self, name, auto=4, output=0):
        self.name = text4(name)
        self.auto = auto
        self.output = output
        self.mute = self.solo = self.arm = 0
        self.fader = 0
        self.pan = 0             # -100 .. 100: a new track sits in the middle
        self.send = [0] * 5      # 0 .. 138 (send units)


class Daw:
    """The DAW's model of the session and of the four surfaces. Guarded by lock."""

    def __init__(self, relay):
        self.relay = relay
        self.lock = threading.RLock()
        self.on = True
        self.units = UNITS          # the DAW pings units 0 .. units - 1
        self.tracks = []
        self.offset = 0
        self.present = [False] * UNITS
        self.lastreply = [0.0] * UNITS
        self.assign = ["pan"] * UNITS
        self.latched = ["pan"] * UNITS      # the assignment a released Output returns to
        self.assignmode = [False] * UNITS
        self.autoheld = [False] * UNITS
        self.stripauto = [[False] * STRIPS for _ in range(UNITS)]
        self.flipped = [False] * UNITS
        self.refuseflip = False
        self.new_session(["T%02d" % i for i in range(8)])

    # ---- session and window
    def new_session(self, tracks):
        with self.lock:
            self.tracks = []
            for i, t in enumerate(tracks):
                if isinstance(t, dict):
                    auto = t.get("auto", 4)
                    if isinstance(auto, str):
                        auto = MODE_OF_NAME.get(auto.lower(), 4)
                    out = t.get("output", OUTPUTS[i % len(OUTPUTS)])
                    oi = OUTPUTS.index(text4(out)) if text4(out) in OUTPUTS else 0
                    self.tracks.append(Track(t.get("name", "T%02d" % i), auto, oi))
                else:
                    self.tracks.append(Track(str(t), 4, i % len(OUTPUTS)))
            self.offset = 0
            for u in range(UNITS):
                self.send_state(u)

    def units_shown(self):
        return [u for u in range(UNITS) if self.present[u]] or [0]

    def step(self):
        return STRIPS * len(self.units_shown())

    def track_of(self, unit, strip):
        t = self.offset + STRIPS * unit + strip
        return t if 0 <= t < len(self.tracks) else -1

    def bank(self, key):
        n = len(self.tracks)
        old = self.offset
        if key == KEY_BANKRIGHT:
            if self.offset + self.step() < n:
                self.offset += self.step()
        elif key == KEY_BANKLEFT:
            self.offset = max(0, self.offset - self.step())
        elif key == KEY_CHANNELRIGHT:
            if self.offset + 1 < n:
                self.offset += 1
        elif key == KEY_CHANNELLEFT:
            self.offset = max(0, self.offset - 1)
        if self.offset != old:
            emit({"event": "window", "offset": self.offset})
            for u in range(UNITS):
                self.send_state(u)

    # ---- what the surfaces show
    def send(self, unit, midi):
        if self.present[unit]:
            self.relay.send_frame(unit, midi)

    def lamp(self, unit, key, on, flag=False):
        self.send(unit, bytes([0xB0, 0x0C, key >> 8, 0xB0, 0x2C,
                               (key & 0x0F) | (0x40 if on else 0) | (0x20 if flag else 0)]))

    def strip_text(self, unit, strip):
        t = self.track_of(unit, strip)
        if t < 0:
            return "    "
        tr = self.tracks[t]
        if self.autoheld[unit]:
            return MODE_TEXT[tr.auto]
        if self.assign[unit] == "output":
            return OUTPUTS[tr.output]
        return tr.name

    def send_texts(self, unit):
        body = bytearray(HEADER + bytes([0x10]))
        for s in range(STRIPS):
            body.append(s)
            body += self.strip_text(unit, s).encode("latin-1")
        body.append(0xF7)
        self.send(unit, bytes(body))

    def send_assign_text(self, unit):
        text = "asgn" if self.assignmode[unit] else ASSIGN_TEXT[self.assign[unit]]
        self.send(unit, bytes(HEADER + bytes([0x10, 8]) + text.encode() + bytes([0xF7])))

    def ring(self, unit, strip):
        t = self.track_of(unit, strip)
        a = self.assign[unit]
        if t < 0:
            pos = 0
        elif a == "pan":
            pos = 1 + (self.tracks[t].pan + 100 + 10) // 20
        elif a.startswith("send"):
            level = self.tracks[t].send["ABCDE".index(a[4])]
            pos = 1 + max(p for p in range(11) if SEND_CUMUL[p] <= level)
        else:
            return
        self.send(unit, bytes([0xB0, 0x10 + strip, pos]))

    def send_state(self, unit):
        if not self.present[unit] or not self.on:
            return
        for key in ASSIGN_KEYS:
            if key != KEY_OF_ASSIGN[self.assign[unit]]:
                self.lamp(unit, key, False)
        self.lamp(unit, KEY_OF_ASSIGN[self.assign[unit]], True)
        self.send_assign_text(unit)
        self.send_texts(unit)
        for s in range(STRIPS):
            t = self.track_of(unit, s)
            tr = self.tracks[t] if t >= 0 else None
            self.lamp(unit, s * 256 + 2, tr is not None and tr.mute)
            self.lamp(unit, s * 256 + 3, tr is not None and tr.solo)
            self.lamp(unit, s * 256 + 7, tr is not None and tr.arm)
            self.lamp(unit, s * 256 + 4, tr is not None and tr.auto != 4)
            f = tr.fader if tr else 0
            self.send(unit, bytes([0xB0, s, f >> 2, 0xB0, 0x20 + s, (f & 3) << 5]))
            self.ring(unit, s)
            self.send(unit, bytes([0xA0, s, 0x05 if tr else 0x00]))

    # ---- from the surfaces
    def pong(self, unit):
        with self.lock:
            self.lastreply[unit] = time.monotonic()
            if not self.present[unit] and self.on and unit < self.units:
                self.present[unit] = True
                emit({"event": "present", "unit": unit, "present": True})
                self.send_state(unit)

    def tick(self):
        with self.lock:
            if not self.on:
                return
            now = time.monotonic()
            for u in range(UNITS):
                if self.present[u] and now - self.lastreply[u] > 2.0:
                    self.present[u] = False
                    emit({"event": "present", "unit": u, "present": False})
                if u < self.units:
                    self.relay.send_frame(u, bytes([0x90, 0x00, 0x00]))

    def key(self, unit, key, down):
        with self.lock:
            if not self.on:
                return
            zone, port = key >> 8, key & 7
            if zone < STRIPS:
                self.strip_key(unit, zone, port, down)
            elif key in (KEY_BANKLEFT, KEY_BANKRIGHT, KEY_CHANNELLEFT, KEY_CHANNELRIGHT):
                if down:
                    self.bank(key)
            elif key == KEY_AUTO:
                self.autoheld[unit] = down
                self.lamp(unit, KEY_AUTO, down)
                self.send_texts(unit)
            elif key == KEY_FLIP:
                if down and not self.refuseflip:
                    self.flipped[unit] = not self.flipped[unit]
                    self.lamp(unit, KEY_FLIP, self.flipped[unit])
            elif key == KEY_ASSIGN:
                if down:
                    self.assignmode[unit] = not self.assignmode[unit]
                    self.lamp(unit, KEY_ASSIGN, self.assignmode[unit])
                    self.send_assign_text(unit)
            elif key in ASSIGN_KEYS:
                a = ASSIGN_KEYS[key]
                if down:
                    if a != "output" or self.assignmode[unit]:
                        self.latched[unit] = a
                    self.set_assign(unit, a)
                elif a == "output" and not self.assignmode[unit] and self.latched[unit] != "output":
                    self.set_assign(unit, self.latched[unit])
            elif key in MODE_OF_KEY and down:
                for s in range(STRIPS):
                    t = self.track_of(unit, s)
                    if self.stripauto[unit][s] and t >= 0:
                        self.tracks[t].auto = MODE_OF_KEY[key]
                        self.send(unit, bytes(HEADER + bytes([0x10, s]) +
                                              MODE_TEXT[self.tracks[t].auto].encode() + bytes([0xF7])))

    def set_assign(self, unit, a):
        old = self.assign[unit]
        self.assign[unit] = a
        if old != a:
            self.lamp(unit, KEY_OF_ASSIGN[old], False)
        self.lamp(unit, KEY_OF_ASSIGN[a], True)
        self.send_assign_text(unit)
        self.send_texts(unit)
        for s in range(STRIPS):
            self.ring(unit, s)

    def strip_key(self, unit, strip, port, down):
        t = self.track_of(unit, strip)
        if port == 4:
            self.stripauto[unit][strip] = down
            if not down and t >= 0:
                self.lamp(unit, strip * 256 + 4, self.tracks[t].auto != 4)
                self.send_texts(unit)
            return
        if not down or t < 0:
            return
        tr = self.tracks[t]
        if port == 2:
            tr.mute ^= 1
            self.lamp(unit, strip * 256 + 2, tr.mute)
        elif port == 3:
            tr.solo ^= 1
            self.lamp(unit, strip * 256 + 3, tr.solo)
        elif port == 7:
            tr.arm ^= 1
            self.lamp(unit, strip * 256 + 7, tr.arm)
        elif port == 1:
            self.lamp(unit, strip * 256 + 1, True)

    def vpot(self, unit, controller, delta):
        with self.lock:
            if not self.on or not 0x40 <= controller <= 0x47:
                return
            s = controller - 0x40
            t = self.track_of(unit, s)
            if t < 0:
                return
            tr = self.tracks[t]
            a = self.assign[unit]
            if a == "pan":
                tr.pan = max(-100, min(100, tr.pan + delta))
                emit({"event": "pan", "track": t, "pan": tr.pan})
                self.ring(unit, s)
            elif a.startswith("send"):
                i = "ABCDE".index(a[4])
                tr.send[i] = max(0, min(SEND_CUMUL[11], tr.send[i] + delta))
                self.ring(unit, s)
            elif a == "output" and self.assignmode[unit]:
                if CLAMP[0]:
                    tr.output = max(0, min(len(OUTPUTS) - 1, tr.output + (1 if delta > 0 else -1)))
                else:
                    tr.output = (tr.output + (1 if delta > 0 else -1)) % len(OUTPUTS)
                emit({"event": "output", "track": t, "output": OUTPUTS[tr.output]})
                self.send(unit, bytes(HEADER + bytes([0x10, s]) +
                                      OUTPUTS[tr.output].encode() + bytes([0xF7])))

    def fader(self, unit, strip, value):
        with self.lock:
            t = self.track_of(unit, strip)
            if t >= 0:
                self.tracks[t].fader = value

    def move_fader(self, unit, strip, value):
        with self.lock:
            value = max(0, min(511, value))
            self.fader(unit, strip, value)
            self.send(unit, bytes([0xB0, strip, value >> 2, 0xB0, 0x20 + strip, (value & 3) << 5]))

    def track_lamp(self, track, port, on):
        with self.lock:
            if not 0 <= track < len(self.tracks) or port not in TRACK_LAMPS:
                return
            setattr(self.tracks[track], TRACK_LAMPS[port], int(on))
            for unit in range(UNITS):
                strip = track - self.offset - STRIPS * unit
                if 0 <= strip < STRIPS:
                    self.lamp(unit, strip * 256 + port, on)

    def move_track_fader(self, track, value):
        with self.lock:
            if not 0 <= track < len(self.tracks):
                return
            value = max(0, min(511, value))
            self.tracks[track].fader = value
            for unit in range(UNITS):
                strip = track - self.offset - STRIPS * unit
                if 0 <= strip < STRIPS:
                    self.send(unit, bytes([0xB0, strip, value >> 2, 0xB0, 0x20 + strip, (value & 3) << 5]))


class Relay:
    """The KVXD side: one console connection, frame checks, frames both ways."""

    def __init__(self, listener, vectors):
        self.listener = listener
        self.vectors = vectors
        self.conn = None
        self.conn_lock = threading.Lock()
        self.send_lock = threading.Lock()
        self.connections = 0
        self.frames = [0] * UNITS
        self.bytes = 0
        self.violations = 0
        self.report_keys = False
        self.report_frames = False
        self.report_faders = False
        self.daw = Daw(self)
        self.fader_high = {}   # (unit, strip) -> high byte

    # ---- sending
    def send_raw(self, data):
        with self.conn_lock:
            c = self.conn
        if c is None:
            return
        with self.send_lock:
            try:
                c.sendall(data)
            except OSError:
                pass

    def send_frame(self, unit, midi):
        self.send_raw(bytes([FD, 0x80 + unit]) + midi + bytes([FF]))

    # ---- connections
    def serve(self):
        while True:
            try:
                c, _ = self.listener.accept()
            except OSError:
                return
            c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with self.conn_lock:
                old = self.conn
                self.conn = c
                self.connections += 1
                n = self.connections
            if old is not None:
                try:
                    old.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            emit({"event": "connected", "count": n})
            threading.Thread(target=self.read, args=(c,), daemon=True).start()

    def close(self):
        with self.conn_lock:
            c = self.conn
            self.conn = None
        if c is not None:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            c.close()

    def read(self, c):
        pending = bytearray()
        while True:
            try:
                data = c.recv(65536)
            except OSError:
                data = b""
            if not data:
                break
            self.bytes += len(data)
            pending += data
            start = 0
            while True:
                end = pending.find(FF, start)
                if end < 0:
                    break
                self.frame(bytes(pending[start:end + 1]))
                start = end + 1
            del pending[:start]
        with self.conn_lock:
            if self.conn is c:
                self.conn = None
                emit({"event": "closed"})
        try:
            c.close()
        except OSError:
            pass

    def violation(self, what, frame):
        self.violations += 1
        emit({"event": "violation", "what": what, "hex": hexof(frame)})

    def frame(self, f):
        # f runs from the byte after the last frame up to and including an FF
        if len(f) < 2 or f[0] != FD:
            return self.violation("does not start with FD", f)
        if FD in f[1:]:
            return self.violation("FD inside a frame", f)
        if not 0x80 <= f[1] <= 0x83:
            return self.violation("unit byte outside 80-83", f)
        unit, midi = f[1] - 0x80, f[2:-1]
        if not whole(midi):
            return self.violation("not one whole MIDI message", f)
        self.frames[unit] += 1
        if self.report_frames:
            emit({"event": "frame", "unit": unit, "hex": hexof(midi)})
        self.midi(unit, midi)

    def midi(self, unit, m):
        if m == b"\x90\x00\x7f":
            self.daw.pong(unit)
        elif len(m) == 6 and m[0] == 0xB0 and m[1] == 0x0F and m[3] == 0xB0 and m[4] == 0x2F:
            key, down = m[2] * 256 + (m[5] & 0x07), bool(m[5] & 0x40)
            if self.report_keys:
                emit({"event": "key", "unit": unit, "key": key, "down": int(down)})
            self.daw.key(unit, key, down)
        elif len(m) == 6 and m[0] == 0xB0 and m[1] <= 7 and m[4] == 0x20 + m[1]:
            value = m[2] * 4 + ((m[5] >> 5) & 3)
            if self.report_faders:
                emit({"event": "fader", "unit": unit, "strip": m[1], "value": value})
            self.daw.fader(unit, m[1], value)
        elif len(m) == 3 and m[0] == 0xB0 and 0x40 <= m[1] <= 0x4F:
            n = m[2]
            self.daw.vpot(unit, m[1], n - 0x40 if n >= 0x40 else -n)

    def replay(self, name, unit):
        for v in self.vectors:
            if v["name"] == name:
                for block in v["blocks"]:
                    self.send_frame(unit, block)
                return True
        return False


def whole(m):
    """One whole message as a unit sends it: 3 bytes, a 6-byte pair, or F0 ... F7."""
    if len(m) == 0:
        return False
    if m[0] == 0xF0:
        return m[-1] == 0xF7 and all(b < 0x80 for b in m[1:-1])
    if len(m) == 3:
        return m[0] < 0xF0 and m[1] < 0x80 and m[2] < 0x80
    if len(m) == 6:
        return m[0] == m[3] and m[0] >= 0x80 and all(m[i] < 0x80 for i in (1, 2, 4, 5))
    return False


def read_vectors(path):
    out = []
    if not path:
        return out
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if parts[0] == "rx" and len(parts) >= 5:
                blocks = [unhex(b) for b in parts[3].split(" / ")]
                out.append({"name": parts[1], "state": parts[2], "blocks": blocks})
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--vectors", default="")
    args = ap.parse_args()
    if not args.host.startswith("127."):
        sys.exit("loopback addresses only")

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(4)
    relay = Relay(listener, read_vectors(args.vectors))
    emit({"event": "listening", "port": listener.getsockname()[1]})
    threading.Thread(target=relay.serve, daemon=True).start()

    def pinger():
        while True:
            time.sleep(1.0)
            relay.daw.tick()

    threading.Thread(target=pinger, daemon=True).start()

    seq = 0
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        seq += 1
        try:
            c = json.loads(line)
        except ValueError:
            emit({"event": "error", "what": "not JSON", "line": line})
            continue
        cmd = c.get("cmd")
        if cmd == "quit":
            break
        elif cmd == "stats":
            emit({"event": "stats", "frames": relay.frames, "violations": relay.violations,
                  "connections": relay.connections, "present": [int(p) for p in relay.daw.present],
                  "offset": relay.daw.offset, "bytes": relay.bytes})
        elif cmd == "close":
            relay.close()
        elif cmd == "send":
            relay.send_frame(int(c["unit"]), unhex(c["hex"]))
        elif cmd == "raw":
            relay.send_raw(unhex(c["hex"]))
        elif cmd == "replay":
            if not relay.replay(c["name"], int(c.get("unit", 0))):
                emit({"event": "error", "what": "no such vector", "name": c["name"]})
        elif cmd == "daw":
            relay.daw.on = bool(c.get("on", True))
        elif cmd == "units":
            relay.daw.units = int(c.get("n", UNITS))
        elif cmd == "session":
            relay.daw.new_session(c.get("tracks", []))
        elif cmd == "display":
            upper = (c.get("upper", "") + " " * 40)[:40]
            lower = (c.get("lower", "") + " " * 40)[:40]
            body = bytearray(HEADER + bytes([0x12]))
            for z in range(8):
                body.append(z)
                body += ((upper if z < 4 else lower)[(z & 3) * 10:(z & 3) * 10 + 10]).encode("latin-1")
            body.append(0xF7)
            relay.send_frame(0, bytes(body))
        elif cmd == "timecode":
            relay.send_frame(0, bytes(HEADER + bytes([0x11]) + unhex(c["hex"]) + bytes([0xF7])))
        elif cmd == "fader":
            relay.daw.move_fader(int(c["unit"]), int(c["strip"]), int(c["value"]))
        elif cmd == "trackfader":
            relay.daw.move_track_fader(int(c["track"]), int(c["value"]))
        elif cmd == "tracklamp":
            relay.daw.track_lamp(int(c["track"]), int(c["port"]), bool(c.get("on", True)))
        elif cmd == "outputs":
            with relay.daw.lock:
                OUTPUTS[:] = [text4(n) for n in c.get("names", [])] or ["    "]
                CLAMP[0] = bool(c.get("clamp", False))
                for tr in relay.daw.tracks:
                    tr.output = 0
        elif cmd == "flip":
            with relay.daw.lock:
                relay.daw.refuseflip = bool(c.get("refuse", False))
        elif cmd == "keys":
            relay.report_keys = bool(c.get("on", True))
        elif cmd == "frames":
            relay.report_frames = bool(c.get("on", True))
        elif cmd == "faders":
            relay.report_faders = bool(c.get("on", True))
        else:
            emit({"event": "error", "what": "unknown command", "cmd": cmd})
            continue
        emit({"event": "ack", "cmd": cmd, "seq": seq})
    relay.close()
    os._exit(0)


if __name__ == "__main__":
    main()
