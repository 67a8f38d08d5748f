#!/usr/bin/env python3
"""A scripted PC of the installation for the discovery announcer's tests, on loopback only.

Bound to --source ADDRESS and --port P, it prints every datagram it hears as one JSON line:

  {"from": "127.0.0.1", "size": n, "hex": "0580...", "magic": m, "length": l, "count": c,
   "entrysize": e, "adapters": [{"address", "mask", "dhcp", "mac"}], "texts": [...]}

(the decoded fields only when the datagram holds a header). Commands on stdin, one JSON
object a line:

  {"send": {"to": "127.0.0.1", "magic": 47824, "adapters": [{"address": "127.30.0.2",
   "mask": "255.0.0.0", "dhcp": "0.0.0.0", "mac": "02:00:00:00:00:01"}],
   "texts": ["HOST", "E_THU(1)", "", "label", "\\\\C0:eth0"],
   "count": c, "entrysize": e, "length": l, "cut": k, "first": b}
      a record from the source address (count, entry size and length as given, else
      counted; cut: only the first k bytes; first: byte 0)
  {"raw": "hex", "to": "127.0.0.1"}   these bytes
  {"sync": "token"}                   prints {"sync": "token"} once everything before is done
  {"quit": true}

Prints "ready" once bound. Standard library only.
"""

import argparse
import json
import select
import socket
import struct
import sys


def emit(record):
    sys.stdout.write(json.dumps(record, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def mac(text):
    return bytes(int(p, 16) for p in text.split(":"))


def record(fields):
    adapters = fields.get("adapters", [])
    entrysize = fields.get("entrysize", 18)
    body = b""
    for a in adapters:
        entry = (socket.inet_aton(a.get("address", "0.0.0.0")) +
                 socket.inet_aton(a.get("mask", "255.255.255.0")) +
                 socket.inet_aton(a.get("dhcp", "0.0.0.0")) +
                 mac(a.get("mac", "00:00:00:00:00:00")))
        body += entry[:entrysize].ljust(entrysize, b"\0")
    for t in fields.get("texts", []):
        body += t.encode("latin-1") + b"\0"
    count = fields.get("count", len(adapters))
    length = fields.get("length", 4 + len(body))
    data = struct.pack(">BBH", fields.get("first", 5), 0x80, fields.get("magic", 47824))
    data += struct.pack("<HHH", length & 0xFFFF, count, entrysize) + body
    if "cut" in fields:
        data = data[:fields["cut"]]
    return data


def decode(data):
    out = {"size": len(data), "hex": data.hex()}
    if len(data) < 10:
        return out
    magic, = struct.unpack(">H", data[2:4])
    length, count, entrysize = struct.unpack("<HHH", data[4:10])
    out.update(magic=magic, length=length, count=count, entrysize=entrysize)
    adapters = []
    at = 10
    for _ in range(min(count, 8)):
        e = data[at:at + entrysize]
        if len(e) < 18:
            break
        adapters.append({"address": socket.inet_ntoa(e[0:4]), "mask": socket.inet_ntoa(e[4:8]),
                         "dhcp": socket.inet_ntoa(e[8:12]),
                         "mac": ":".join("%02x" % b for b in e[12:18])})
        at += entrysize
    out["adapters"] = adapters
    out["texts"] = [t.decode("latin-1") for t in data[at:].split(b"\0")[:-1]]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--port", type=int, required=True)
    args = parser.parse_args()
    if not args.source.startswith("127."):
        sys.exit("loopback addresses only")
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((args.source, args.port))
    print("ready", flush=True)
    stdin = sys.stdin.fileno()
    pending = b""
    while True:
        ready, _, _ = select.select([s, stdin], [], [])
        if s in ready:
            data, source = s.recvfrom(65535)
            out = decode(data)
            out["from"] = source[0]
            emit(out)
        if stdin in ready:
            chunk = sys.stdin.buffer.read1(65536) if hasattr(sys.stdin.buffer, "read1") else b""
            if not chunk:
                return
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                if not line.strip():
                    continue
                command = json.loads(line)
                to = command.get("to", "127.0.0.1")
                if "send" in command:
                    to = command["send"].get("to", to)
                    if not to.startswith("127."):
                        continue
                    s.sendto(record(command["send"]), (to, args.port))
                elif "raw" in command:
                    if to.startswith("127."):
                        s.sendto(bytes.fromhex(command["raw"]), (to, args.port))
                elif "sync" in command:
                    emit({"sync": command["sync"]})
                elif "quit" in command:
                    return


if __name__ == "__main__":
    main()
