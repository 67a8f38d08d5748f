#!/usr/bin/env python3
"""A stand-in for the extension bay, for the TCP link and bay tests.

It listens on a loopback address (--host, default 127.0.0.1) on a free port (or --port),
prints {"event": "listening", "port": N} as its first line, then speaks JSON lines:
commands on stdin, events on stdout. It serves one console connection at a time; a new
connection replaces the old one.

Events:
  {"event": "connected", "count": n}     a console connected (n connections so far)
  {"event": "item", "text": t}           one item from the console, its ';' removed
  {"event": "closed"}                    the console closed or reset the connection

Commands ({"cmd": ...}; each is answered by {"event": "ack", "cmd": ..., "seq": n} once done):
  send text [splits]   sends the text; splits: byte offsets at which it is cut into separate
                       writes, 30 ms apart (no-delay on, so each piece is its own segment)
  garbage n            n bytes of pseudo-random garbage (no ';' in them)
  close                closes the console connection (a new one is accepted)
  quit
"""

import argparse
import json
import random
import select
import socket
import sys
import threading
import time

out_lock = threading.Lock()
conn_lock = threading.Lock()
state = {"conn": None, "count": 0}


def emit(obj):
    with out_lock:
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()


def serve(listener):
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with conn_lock:
            old = state["conn"]
            state["conn"] = conn
            state["count"] += 1
            count = state["count"]
        if old is not None:
            try:
                old.close()
            except OSError:
                pass
        emit({"event": "connected", "count": count})
        threading.Thread(target=reader, args=(conn,), daemon=True).start()


def reader(conn):
    rest = b""
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            with conn_lock:
                if state["conn"] is conn:
                    state["conn"] = None
            emit({"event": "closed"})
            return
        rest += data
        while b";" in rest:
            item, rest = rest.split(b";", 1)
            emit({"event": "item", "text": item.decode("latin-1")})


def current():
    with conn_lock:
        return state["conn"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    if not args.host.startswith("127."):
        sys.exit("loopback only")
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(4)
    emit({"event": "listening", "port": listener.getsockname()[1]})
    threading.Thread(target=serve, args=(listener,), daemon=True).start()

    rng = random.Random(7)
    seq = 0
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        cmd = json.loads(line)
        name = cmd.get("cmd")
        conn = current()
        try:
            if name == "send" and conn is not None:
                data = cmd["text"].encode("latin-1")
                cuts = [0] + sorted(cmd.get("splits", [])) + [len(data)]
                for i in range(len(cuts) - 1):
                    piece = data[cuts[i]:cuts[i + 1]]
                    if piece:
                        conn.sendall(piece)
                        if i + 2 < len(cuts):
                            time.sleep(0.03)
            elif name == "garbage" and conn is not None:
                data = bytes(rng.choice([b for b in range(1, 256) if b != 59])
                             for _ in range(int(cmd["n"])))
                conn.sendall(data)
            elif name == "close" and conn is not None:
                with conn_lock:
                    if state["conn"] is conn:
                        state["conn"] = None
                conn.shutdown(socket.SHUT_RDWR)
                conn.close()
            elif name == "quit":
                break
        except OSError as e:
            emit({"event": "error", "text": str(e)})
        seq += 1
        emit({"event": "ack", "cmd": name, "seq": seq})
    listener.close()


if __name__ == "__main__":
    main()
