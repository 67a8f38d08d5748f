#!/usr/bin/env python3
"""A scripted video player on TCP, on loopback only.

Listens on 127.0.0.1 (a free port, or --port P) and prints, one JSON line each:
  {"port": P}                                   once listening
  {"connection": k}                             when the console connects (k counts from 1)
  {"connection": k, "command": n, "faults": []} for every 36-byte packet
  {"connection": k, "ended": true}              when the console closes the connection
Faults: "marker" (no "ML64P01\\0" at 0 or 28), "length" (not 36 at 8), "fields" (not 1, 0
and 0 at 12, 16 and 24), "short" (a packet cut off at the end of the connection).

Commands on stdin, one a line:
  close    closes the current connection ({"connection": k, "closed": true})
  reset    resets it (a close that sends RST)
  sync TOKEN
  quit
Standard library only.
"""

import json
import os
import select
import socket
import struct
import sys


def faults(p):
    f = []
    if p[0:8] != b"ML64P01\0" or p[28:36] != b"ML64P01\0":
        f.append("marker")
    if struct.unpack("<i", p[8:12])[0] != 36:
        f.append("length")
    if struct.unpack("<iii", p[12:16] + p[16:20] + p[24:28]) != (1, 0, 0):
        f.append("fields")
    return f


def main():
    port = int(sys.argv[sys.argv.index("--port") + 1]) if "--port" in sys.argv else 0
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(4)
    print(json.dumps({"port": server.getsockname()[1]}), flush=True)
    state = {"conn": None, "count": 0, "pending": b""}

    def emit(obj):
        print(json.dumps(obj), flush=True)

    def network(timeout):
        """Serves the listening socket and the connection once; False when nothing was ready."""
        conn = state["conn"]
        watch = [server] + ([conn] if conn else [])
        ready, _, _ = select.select(watch, [], [], timeout)
        if server in ready:
            new, _ = server.accept()
            if conn:
                conn.close()
            state["conn"] = conn = new
            state["count"] += 1
            state["pending"] = b""
            emit({"connection": state["count"]})
        elif conn and conn in ready:
            try:
                data = conn.recv(65536)
            except OSError:
                data = b""
            if not data:
                if state["pending"]:
                    emit({"connection": state["count"], "faults": ["short"]})
                emit({"connection": state["count"], "ended": True})
                conn.close()
                state["conn"] = None
            else:
                state["pending"] += data
                while len(state["pending"]) >= 36:
                    p, state["pending"] = state["pending"][:36], state["pending"][36:]
                    emit({"connection": state["count"], "command": struct.unpack("<i", p[20:24])[0],
                          "faults": faults(p)})
        return bool(ready)

    stdin_buffer = b""
    while True:
        conn = state["conn"]
        ready, _, _ = select.select([server, 0] + ([conn] if conn else []), [], [])
        if server in ready or (conn and conn in ready):
            network(0)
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
                # What the console sent before asking is in the socket buffers already.
                while network(0):
                    pass
                emit({"sync": words[1] if len(words) > 1 else ""})
            elif words[0] in ("close", "reset") and state["conn"]:
                if words[0] == "reset":
                    state["conn"].setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                             struct.pack("ii", 1, 0))
                state["conn"].close()
                state["conn"] = None
                emit({"connection": state["count"], "closed": True})

if __name__ == "__main__":
    main()
