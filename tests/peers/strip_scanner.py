#!/usr/bin/env python3
"""A scripted strip scanner for the scan-mode tests, on the local machine only.

Started by the console with its own arguments (-b<strips> -c<unit>), it writes one JSON line
per event to the file named by KVX_SCANNER_LOG: {"args": [...]} at the start, {"ready": 1}
once its command mailslot (a datagram socket at the path KVX_SCANNER_SLOT) is bound, then
{"command": TEXT} for every message (the text up to its terminating NUL). It ends after
"CAPTURE", or after 30 seconds. Standard library only.
"""

import json
import os
import socket
import sys
import time


def log(record):
    with open(os.environ["KVX_SCANNER_LOG"], "a") as out:
        out.write(json.dumps(record) + "\n")


def main():
    log({"args": sys.argv[1:]})
    path = os.environ["KVX_SCANNER_SLOT"]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.unlink(path)
    slot = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    slot.bind(path)
    slot.settimeout(0.5)
    log({"ready": 1})
    end = time.time() + 30
    try:
        while time.time() < end:
            try:
                data = slot.recv(4096)
            except socket.timeout:
                continue
            text = data.split(b"\0", 1)[0].decode("latin-1")
            log({"command": text})
            if text == "CAPTURE":
                break
    finally:
        slot.close()
        os.unlink(path)


if __name__ == "__main__":
    main()
