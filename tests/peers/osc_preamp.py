#!/usr/bin/env python3
"""A scripted mic preamp unit over OSC on UDP, on loopback only.

Listens on 127.0.0.1 (a free port, or --port P) and prints every datagram it receives as one JSON line:

  {"size": n, "hex": "2f475853...", "messages": [{"address": "...", "tags": ",i",
   "args": [7011]}], "faults": [...]}

Faults: "string" (an OSC string without its NUL or padding), "tags" (no ',' tag string),
"args" (argument bytes missing or left over).

Commands on stdin, one a line:
  send PORT HEX [FROM]   sends these bytes to 127.0.0.1:PORT from the preamp's socket, or
                         from a socket of its own bound to the address FROM (a sender that
                         is not the preamp)
  sync TOKEN             prints {"sync": TOKEN} once everything before it is done
  quit

Prints {"port": P} once bound. Standard library only.
"""

import json
import os
import select
import socket
import struct
import sys


def oscstring(data, at):
    end = data.find(b"\0", at)
    if end < 0:
        return None, at
    padded = (end - at + 4) & ~3
    if at + padded > len(data):
        return None, at
    return data[at:end].decode("latin-1"), at + padded


def parse(data):
    faults = []
    address, at = oscstring(data, 0)
    if address is None:
        return [], ["string"]
    tags, at = oscstring(data, at)
    if tags is None or not tags.startswith(","):
        return [{"address": address}], ["tags"]
    args = []
    for t in tags[1:]:
        if t == "i":
            if at + 4 > len(data):
                faults.append("args")
                break
            args.append(struct.unpack(">i", data[at:at + 4])[0])
            at += 4
        elif t in "TF":
            args.append(t == "T")
        elif t == "s":
            s, at = oscstring(data, at)
            if s is None:
                faults.append("string")
                break
            args.append(s)
        else:
            faults.append("tags")
            break
    if at != len(data) and "args" not in faults:
        faults.append("args")
    return [{"address": address, "tags": tags, "args": args}], faults


def receive(sock):
    data = sock.recv(65536)
    messages, faults = parse(data)
    print(json.dumps({"size": len(data), "hex": data.hex(), "messages": messages,
                      "faults": faults}), flush=True)


def main():
    port = int(sys.argv[sys.argv.index("--port") + 1]) if "--port" in sys.argv else 0
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    print(json.dumps({"port": sock.getsockname()[1]}), flush=True)
    stdin_buffer = b""
    while True:
        ready, _, _ = select.select([sock, 0], [], [])
        if sock in ready:
            receive(sock)
        if 0 in ready:
            chunk = os.read(0, 65536)
            if not chunk:
                return
            stdin_buffer += chunk
        while b"\n" in stdin_buffer:
            line, stdin_buffer = stdin_buffer.split(b"\n", 1)
            words = line.decode().split()
            if not words:
                continue
            if words[0] == "quit":
                return
            if words[0] == "sync":
                # What the console sent before asking is in the socket buffer already.
                while select.select([sock], [], [], 0)[0]:
                    receive(sock)
                print(json.dumps({"sync": words[1] if len(words) > 1 else ""}), flush=True)
            elif words[0] == "send":
                data = bytes.fromhex(words[2])
                if len(words) > 3:
                    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                    other.bind((words[3], 0))
                    other.sendto(data, ("127.0.0.1", int(words[1])))
                    other.close()
                else:
                    sock.sendto(data, ("127.0.0.1", int(words[1])))


if __name__ == "__main__":
    main()
