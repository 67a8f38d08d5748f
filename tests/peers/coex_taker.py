#!/usr/bin/env python3
"""The taking side of a build hand-over, for the coexistence tests, on the local machine only.

Polls the file-backed registry's Coexistence key (every 5 ms, at most 20 s) until NextEngine
names its build, then tries once to take the unique-instance lock file with a non-blocking
exclusive flock and prints one JSON line: {"took": true|false, "hwpositions": TEXT} (the
HWPositions value as it stood when NextEngine was seen), or {"timeout": true}. Prints "ready"
once it polls.

Started with: --registry ROOT --lock PATH --build NAME. Standard library only.
"""

import argparse
import fcntl
import json
import os
import sys
import time
import urllib.parse


def values(path):
    found = {}
    try:
        with open(path, encoding="latin-1") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 2)
                if len(parts) == 3 and parts[0] == "sz":
                    text = "" if parts[2] == "%" else urllib.parse.unquote(parts[2], encoding="latin-1")
                    found[urllib.parse.unquote(parts[1], encoding="latin-1").lower()] = text
    except OSError:
        pass
    return found


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--registry", required=True)
    p.add_argument("--lock", required=True)
    p.add_argument("--build", required=True)
    a = p.parse_args()
    key = os.path.join(a.registry, "software", "korvo av tesk", "coexistence", ".key")
    print("ready", flush=True)
    end = time.time() + 20
    while time.time() < end:
        v = values(key)
        if v.get("nextengine") == a.build:
            fd = os.open(a.lock, os.O_RDWR | os.O_CREAT, 0o600)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                took = True
            except OSError:
                took = False
            print(json.dumps({"took": took, "hwpositions": v.get("hwpositions", "")}), flush=True)
            os.close(fd)
            return
        time.sleep(0.005)
    print(json.dumps({"timeout": True}), flush=True)


if __name__ == "__main__":
    main()
