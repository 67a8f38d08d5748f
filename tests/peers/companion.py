#!/usr/bin/env python3
"""A stand-in for a soft recorder display or a graphic console, for the companion link tests.

It connects to the console program on a loopback port from a chosen loopback source address
and speaks JSON lines: commands on stdin, events on stdout. Its first line is
{"event": "ready"}.

Events:
  {"event": "connected", "count": n}   a connection was made (n so far)
  {"event": "item", "text": t}         one NUL-ended item from the console, its NUL removed
  {"event": "closed"}                  the console closed or reset the connection
  {"event": "error", "text": t}        a connect or send failed

Commands ({"cmd": ...}; each is answered by {"event": "ack", "cmd": ..., "seq": n} once done):
  connect port [source]   connects to 127.0.0.1:port from source (default 127.0.0.1)
  send text [splits]      sends the text; splits: byte offsets at which it is cut into
                          separate writes, 30 ms apart (no-delay on: each its own segment)
  close                   closes the connection
  quit
"""

import json
import socket
import sys
import threading
import time

out_lock = threading.Lock()
state = {"conn": None, "count": 0}


def emit(obj):
    with out_lock:
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()


def reader(conn):
    rest = b""
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            emit({"event": "closed"})
            return
        rest += data
        while b"\0" in rest:
            item, rest = rest.split(b"\0", 1)
            emit({"event": "item", "text": item.decode("latin-1")})


def main():
    emit({"event": "ready"})
    seq = 0
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        cmd = json.loads(line)
        name = cmd.get("cmd")
        conn = state["conn"]
        try:
            if name == "connect":
                source = cmd.get("source", "127.0.0.1")
                if not source.startswith("127."):
                    raise OSError("loopback only")
                if conn is not None:
                    conn.close()
                conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                conn.bind((source, 0))
                conn.connect(("127.0.0.1", int(cmd["port"])))
                state["conn"] = conn
                state["count"] += 1
                emit({"event": "connected", "count": state["count"]})
                threading.Thread(target=reader, args=(conn,), daemon=True).start()
            elif name == "send" and conn is not None:
                data = cmd["text"].encode("latin-1")
                cuts = [0] + sorted(cmd.get("splits", [])) + [len(data)]
                for i in range(len(cuts) - 1):
                    piece = data[cuts[i]:cuts[i + 1]]
                    if piece:
                        conn.sendall(piece)
                        if i + 2 < len(cuts):
                            time.sleep(0.03)
            elif name == "close" and conn is not None:
                state["conn"] = None
                conn.shutdown(socket.SHUT_RDWR)
                conn.close()
            elif name == "quit":
                break
        except OSError as e:
            emit({"event": "error", "text": str(e)})
        seq += 1
        emit({"event": "ack", "cmd": name, "seq": seq})


if __name__ == "__main__":
    main()
