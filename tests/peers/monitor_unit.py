#!/usr/bin/env python3
"""A scripted monitor controller on the far end of a serial line (a pseudo-terminal).

Reads the line raw, splits it into frames that begin with 0x02 and end with 0x03, checks
each, and prints it on stdout as one JSON line:

  {"kind": "state" | "level" | "bad", "bytes": "02 40 80 81 C0 81 03", "faults": [...]}

A state frame has 7 bytes, a level frame 6; every byte between the markers has its top bit
set, and the checksum byte is the sum of the others between the markers modulo 128, plus
0x80. Faults: "length", "topbit", "checksum", "stray" (bytes outside a frame).

Started with the device path; prints "ready" once the line is open. Ends when stdin closes.
Standard library only.
"""

import json
import os
import select
import sys
import termios
import tty


def check(frame):
    faults = []
    body = frame[1:-1]
    if len(frame) == 7:
        kind = "state"
    elif len(frame) == 6:
        kind = "level"
    else:
        kind = "bad"
        faults.append("length")
    if any(b < 0x80 for b in body[1:]) or (body and body[0] < 0x40):
        faults.append("topbit")
    if kind != "bad" and (sum(body[:-1]) % 128) + 0x80 != body[-1]:
        faults.append("checksum")
    if faults:
        kind = "bad"
    return kind, faults


def main():
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd, termios.TCSANOW)
    print("ready", flush=True)
    frame = None
    while True:
        ready, _, _ = select.select([fd, 0], [], [])
        if 0 in ready and not os.read(0, 4096):
            return
        if fd not in ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            return
        for b in data:
            if frame is None:
                if b == 0x02:
                    frame = bytearray([b])
                else:
                    print(json.dumps({"kind": "bad", "bytes": "%02X" % b, "faults": ["stray"]}),
                          flush=True)
                continue
            frame.append(b)
            if b == 0x03 or len(frame) > 16:
                kind, faults = check(bytes(frame))
                print(json.dumps({"kind": kind, "bytes": " ".join("%02X" % x for x in frame),
                                  "faults": faults}), flush=True)
                frame = None


if __name__ == "__main__":
    main()
