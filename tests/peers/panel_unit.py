#!/usr/bin/env python3
"""Scripted panel units for the console's panel protocol tests, on loopback only.

Each unit G.U listens on <prefix>.G.U:<port>, and one more socket on the broadcast address
and port takes what is sent to every unit (a unit socket never sees a broadcast: on
loopback the broadcast address is an address of its own). The units answer the active-sense
request (index 0) with their alive message and version requests (index 0xFF00 and above)
with a version report, unless silenced. Every datagram received is printed on stdout as one
JSON line, with the messages it holds and the faults it breaks the format with:

  {"to": "1.3" | "broadcast", "size": n, "messages": [{"version", "flags", "index",
   "length", "request", "values": [...]}], "faults": [...], "answered": ["1.3", ...]}

Faults: "empty", "version", "flags" (bits 2-6), "length" (not count << n), "truncated"
(values cut off), "trailing" (bytes after the last message), "oversize" (several messages
in more than 256 bytes), "toolarge" (one message above 4096 value bytes).

Commands on stdin, one a line:
  alive G.U [VALUE]                  the unit's alive message (index 0, 16-bit VALUE, 1)
  value G.U INDEX SIZECODE VALUE...  a message of those values
  request G.U INDEX COUNT SIZECODE   a request
  raw G.U [HEX]                      these bytes (none: an empty datagram)
  foreign [HEX]                      these bytes from an address outside the panel network
  silence G.U|all on|off             stop or resume answering
  sync TOKEN                         prints {"sync": TOKEN} once everything before it is done
  quit

Started with: --units 1.3,3.7 --port P --console ADDRESS [--prefix 127.10]
[--broadcast 127.255.255.255] [--foreign 127.20.0.1] [--version 0x0102]. The version is
one value every version word answers with, or the words themselves ("1.5.2.97.0": the word at
0xFF00 is 1, the next 5, ...; 0 past the last). Prints "ready" once every socket is bound.
Standard library only.
"""

import argparse
import json
import os
import select
import socket
import struct
import sys

HEADER = 6
REQUEST = 0x80


def emit(record):
    sys.stdout.write(json.dumps(record, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def message(index, sizecode, values=(), request=False, count=None):
    size = 1 << sizecode
    flags = sizecode | (REQUEST if request else 0)
    if request:
        return struct.pack("<BBHH", 0, flags, index, (count or 1) * size)
    fmt = {0: "B", 1: "H", 2: "I", 3: "Q"}[sizecode]
    body = b"".join(struct.pack("<" + fmt, v & ((1 << (8 * size)) - 1)) for v in values)
    return struct.pack("<BBHH", 0, flags, index, len(body)) + body


def decode(data):
    """The messages of a datagram and the faults it breaks the format with."""
    messages, faults = [], []
    if not data:
        return messages, ["empty"]
    at = 0
    while len(data) - at >= HEADER:
        version, flags, index, length = struct.unpack_from("<BBHH", data, at)
        sizecode = flags & 3
        size = 1 << sizecode
        request = bool(flags & REQUEST)
        if version != 0:
            faults.append("version")
        if flags & 0x7C:
            faults.append("flags")
        if length % size:
            faults.append("length")
        if length > 4096:
            faults.append("toolarge")
        at += HEADER
        values = []
        if not request:
            if at + length > len(data):
                faults.append("truncated")
                length = len(data) - at
            fmt = {0: "B", 1: "H", 2: "I", 3: "Q"}[sizecode]
            for i in range(length // size):
                values.append(struct.unpack_from("<" + fmt, data, at + i * size)[0])
            at += length
        messages.append({"version": version, "flags": flags, "index": index,
                         "length": length, "request": request, "values": values})
    if at != len(data):
        faults.append("trailing")
    if len(messages) > 1 and len(data) > 256:
        faults.append("oversize")
    return messages, faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--units", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--console", required=True)
    parser.add_argument("--prefix", default="127.10")
    parser.add_argument("--broadcast", default="127.255.255.255")
    parser.add_argument("--foreign", default="127.20.0.1")
    parser.add_argument("--version", default="0x0102")
    args = parser.parse_args()
    console = (args.console, args.port)
    words = [int(w, 0) for w in args.version.split(".")]

    def version(index, count):
        """The version words from index on (one value: that value in every word)."""
        if len(words) == 1:
            return words * count
        at = index - 0xFF00
        return [words[at + i] if at + i < len(words) else 0 for i in range(count)]

    units = {}
    for name in args.units.split(","):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("%s.%s" % (args.prefix, name), args.port))
        units[name] = s
    broadcast = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    broadcast.bind((args.broadcast, args.port))
    foreign = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    foreign.bind((args.foreign, 0))
    silenced = set()
    print("ready", flush=True)

    def answer(name, msg):
        """The unit's answer to a request, when it gives one."""
        if name in silenced or not msg["request"]:
            return False
        if msg["index"] == 0:
            units[name].sendto(message(0, 1, [1]), console)
            return True
        if msg["index"] >= 0xFF00:
            sizecode = msg["flags"] & 3
            count = max(1, msg["length"] >> sizecode)
            units[name].sendto(message(msg["index"], sizecode, version(msg["index"], count)), console)
            return True
        return False

    def command(line):
        words = line.split()
        if not words:
            return True
        verb = words[0]
        if verb == "quit":
            return False
        if verb == "alive":
            value = int(words[2], 0) if len(words) > 2 else 1
            units[words[1]].sendto(message(0, 1, [value]), console)
        elif verb == "value":
            values = [int(v, 0) for v in words[4:]]
            units[words[1]].sendto(message(int(words[2], 0), int(words[3]), values), console)
        elif verb == "request":
            units[words[1]].sendto(message(int(words[2], 0), int(words[4]), request=True,
                                           count=int(words[3])), console)
        elif verb == "raw":
            units[words[1]].sendto(bytes.fromhex(words[2]) if len(words) > 2 else b"", console)
        elif verb == "foreign":
            foreign.sendto(bytes.fromhex(words[1]) if len(words) > 1 else b"", console)
        elif verb == "silence":
            names = list(units) if words[1] == "all" else [words[1]]
            for name in names:
                (silenced.add if words[2] == "on" else silenced.discard)(name)
        elif verb == "sync":
            emit({"sync": words[1] if len(words) > 1 else ""})
        return True

    stdin = sys.stdin.fileno()
    readers = [stdin] + list(units.values()) + [broadcast]
    names = {s: n for n, s in units.items()}
    pending = b""
    while True:
        ready, _, _ = select.select(readers, [], [])
        for r in ready:
            if r == stdin:
                # Unbuffered: every line that arrived is carried out before the next select.
                chunk = os.read(stdin, 65536)
                if not chunk:
                    return
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if not command(line.decode()):
                        return
                continue
            data, _ = r.recvfrom(65536)
            messages, faults = decode(data)
            record = {"to": names.get(r, "broadcast"), "size": len(data),
                      "messages": messages, "faults": faults, "answered": []}
            targets = list(units) if r is broadcast else [names[r]]
            for msg in messages:
                for name in targets:
                    if answer(name, msg):
                        record["answered"].append(name)
            emit(record)


if __name__ == "__main__":
    main()
