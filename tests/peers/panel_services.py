#!/usr/bin/env python3
"""Scripted TCP services of one panel unit, for the strip picture, touch and command link
tests, on loopback only.

The unit listens on <prefix>.G.U at the ports 9000 (display unit), 9010 (touch controller)
and 9020 (command service), each moved by --offset. Every event is printed on stdout as one
JSON line:

  {"image": {"header": "IMAGE 1", "crlf": true, "items": ["B", "#", ...], "blocks": ["0101...", ...],
             "faults": [...]}}              one display connection, once it closed
  {"touch": "connected"} / {"touch": "closed"}
  {"command": "FIRMWARE"}                   a command line received (without "\\n")
  {"flash": "FLASHWRITE /dev/mtd1 0", "hexchars": n, "upper": true, "end": true,
   "faults": [...]}                         a flash pass once its '.' and NUL came
  {"refused": 9020}                         a connection refused while refusing

The flash data is decoded and written to --dump (when given), one file per pass.

Commands on stdin, one a line:
  touch HEX            these bytes to the connected touch controller client
  touchclose           closes the touch connection
  firmware TEXT        the reply to FIRMWARE ("OK 2.1.3.7 x" by default)
  reply TEXT           the reply to every other command with a reply ("OK")
  result TEXT          the result reply after a flash pass ("OK done"; CLOSE: the
                       connection is closed instead; SILENT: none comes, the connection
                       stays open)
  refuse PORT on|off   close (on) or reopen (off) the listener of that fixed port
  sync TOKEN           prints {"sync": TOKEN} once everything before it is done
  quit

Started with: --group G --unit U --offset N [--prefix 127.10] [--dump FILE]. Prints "ready"
once every listener is bound. Several units in one program: --units G.U,G.U,... in place of
--group and --unit; each record then names its unit ("unit": "G.U"). --ports 9020,...: only
those of the three services. Standard library only.
"""

import argparse
import json
import select
import socket
import sys

DISPLAY, TOUCH, COMMAND = 9000, 9010, 9020
NOREPLY = ("EXECUTE reboot", ".")


def emit(record):
    sys.stdout.write(json.dumps(record, separators=(",", ":")) + "\n")
    sys.stdout.flush()


def parseimage(data):
    """The header, items, blocks and faults of one display connection's bytes."""
    record = {"header": "", "crlf": False, "items": [], "blocks": [], "faults": []}
    end = data.find(b"\r\n")
    if end < 0:
        record["faults"].append("noheader")
        return record
    record["header"] = data[:end].decode("latin-1")
    record["crlf"] = True
    at = end + 2
    while at < len(data):
        if data[at : at + 3] in (b"#\r\n", b".\r\n"):
            record["items"].append(chr(data[at]))
            at += 3
            continue
        block = data[at : at + 2048]
        if len(block) < 2048 or any(c not in b"01" for c in block):
            record["faults"].append("block")
            break
        record["items"].append("B")
        record["blocks"].append(block.decode("ascii"))
        at += 2048
    return record


class Unit:
    def __init__(self, args):
        self.args = args
        if args.units:
            self.units = [u.strip() for u in args.units.split(",") if u.strip()]
        else:
            self.units = ["%d.%d" % (args.group, args.unit)]
        self.named = bool(args.units)
        self.ports = [int(p) for p in args.ports.split(",")] if args.ports else [DISPLAY, TOUCH, COMMAND]
        self.listeners = {}  # (unit, port) -> socket
        self.clients = {}  # socket -> [kind, bytes, command, bytes looked at]
        self.unitof = {}  # client socket -> unit
        self.touchclient = None
        self.firmware = "OK 2.1.3.7 x"
        self.reply = "OK"
        self.result = "OK done"
        self.passes = 0
        for unit in self.units:
            for port in self.ports:
                self.listen(unit, port)

    def emit(self, conn, record):
        if self.named and conn in self.unitof:
            record = dict(record, unit=self.unitof[conn])
        emit(record)

    def listen(self, unit, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("%s.%s" % (self.args.prefix, unit), port + self.args.offset))
        s.listen(8)
        self.listeners[(unit, port)] = s

    def refuse(self, port, on):
        for unit in self.units:
            if on and (unit, port) in self.listeners:
                self.listeners.pop((unit, port)).close()
            elif not on and (unit, port) not in self.listeners and port in self.ports:
                self.listen(unit, port)

    def accept(self, key):
        unit, port = key
        conn, _ = self.listeners[key].accept()
        self.clients[conn] = [port, bytearray()]
        self.unitof[conn] = unit
        if port == TOUCH:
            if self.touchclient is not None:
                self.drop(self.touchclient)
            self.touchclient = conn
            self.emit(conn, {"touch": "connected"})

    def drop(self, conn):
        kind, data = self.clients.pop(conn)[:2]
        if kind == DISPLAY:
            self.emit(conn, {"image": parseimage(data)})
        elif kind == TOUCH:
            if self.touchclient is conn:
                self.touchclient = None
            self.emit(conn, {"touch": "closed"})
        self.unitof.pop(conn, None)
        conn.close()

    def send(self, conn, text):
        try:
            conn.sendall(text.encode("latin-1"))
        except OSError:
            pass

    def received(self, conn, chunk):
        entry = self.clients[conn]
        if entry[0] == COMMAND and len(entry) > 2:
            entry[1] += chunk
            self.flashed(conn)
            return
        entry[1] += chunk
        if entry[0] != COMMAND:
            return
        data = entry[1]
        if len(entry) == 2:
            end = data.find(b"\n")
            if end < 0:
                return
            line = data[:end].decode("latin-1")
            entry[1] = data[end + 1 :]
            self.emit(conn, {"command": line})
            if line.startswith("FLASHWRITE") or line.startswith("FLASHVERIFY"):
                entry.append(line)
                if entry[1]:
                    self.flashed(conn)
            elif line == "FIRMWARE":
                self.send(conn, self.firmware)
            elif line not in NOREPLY:
                self.send(conn, self.reply)

    def flashed(self, conn):
        entry = self.clients[conn]
        data = entry[1]
        # Only the new bytes (and the one before them) can hold the end mark.
        start = entry[3] if len(entry) > 3 else 0
        end = data.find(b".\x00", max(start - 1, 0))
        if len(entry) > 3:
            entry[3] = len(data)
        else:
            entry.append(len(data))
        if end < 0:
            return
        hexpart = data[:end]
        faults = []
        if len(hexpart) % 2:
            faults.append("odd")
        if hexpart.translate(None, b"0123456789ABCDEF"):
            faults.append("digits")
        if self.args.dump and not faults:
            with open(self.args.dump + "." + str(self.passes), "wb") as f:
                f.write(bytes.fromhex(hexpart.decode("ascii")))
        self.passes += 1
        self.emit(conn, {"flash": entry[2], "hexchars": len(hexpart), "upper": "digits" not in faults,
              "end": True, "faults": faults, "trailing": len(data) - end - 2})
        entry[1] = bytearray()
        entry[3] = 0
        if self.result == "CLOSE":
            self.drop(conn)
        elif self.result != "SILENT":
            self.send(conn, self.result)

    def command(self, line):
        words = line.split(" ", 1)
        verb, rest = words[0], (words[1] if len(words) > 1 else "")
        if verb == "touch" and self.touchclient is not None:
            try:
                self.touchclient.sendall(bytes.fromhex(rest))
            except OSError:
                pass
        elif verb == "touchclose" and self.touchclient is not None:
            self.drop(self.touchclient)
        elif verb == "firmware":
            self.firmware = rest
        elif verb == "reply":
            self.reply = rest
        elif verb == "result":
            self.result = rest
        elif verb == "refuse":
            port, state = rest.split()
            self.refuse(int(port), state == "on")
        elif verb == "sync":
            emit({"sync": rest})
        elif verb == "quit":
            return False
        return True

    def run(self):
        print("ready", flush=True)
        pending = b""
        while True:
            byport = {s: k for k, s in self.listeners.items()}
            ready, _, _ = select.select([sys.stdin] + list(byport) + list(self.clients), [], [])
            for r in ready:
                if r is sys.stdin:
                    chunk = sys.stdin.buffer.raw.read(4096) if hasattr(sys.stdin.buffer, "raw") else sys.stdin.buffer.read1(4096)
                    if not chunk:
                        return
                    pending += chunk
                    while b"\n" in pending:
                        line, pending = pending.split(b"\n", 1)
                        if not self.command(line.decode().rstrip("\r")):
                            return
                elif r in byport:
                    self.accept(byport[r])
                elif r in self.clients:
                    try:
                        chunk = r.recv(1 << 20)
                    except OSError:
                        chunk = b""
                    if chunk:
                        self.received(r, chunk)
                    else:
                        self.drop(r)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--group", type=int, default=0)
    parser.add_argument("--unit", type=int, default=0)
    parser.add_argument("--units", default="")
    parser.add_argument("--ports", default="")
    parser.add_argument("--offset", type=int, default=0)
    parser.add_argument("--prefix", default="127.10")
    parser.add_argument("--dump", default="")
    Unit(parser.parse_args()).run()


if __name__ == "__main__":
    main()
