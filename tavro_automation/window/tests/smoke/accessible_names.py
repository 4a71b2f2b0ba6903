#!/usr/bin/python3
"""Finds the controls of the running Tavro window through AT-SPI, as a screen reader
does, and checks that each expected control carries its name and role.

usage: accessible_names.py "NAME=ROLE" ...   (needs the session bus of the program)
Exits 0 when all are found within 20 s, else 1 with what is missing and what was seen.
"""
import sys
import time

import pyatspi


def controls_of(application):
    seen = set()
    stack = [application]
    while stack:
        node = stack.pop()
        try:
            seen.add((node.name, node.getRoleName()))
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:  # a node that went away while walking
            continue
    return seen


def main():
    wanted = {tuple(pair.split("=", 1)) for pair in sys.argv[1:]}
    deadline = time.monotonic() + 20
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        seen = set()
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            if application is not None and application.name == "Tavro":
                seen |= controls_of(application)
        missing = wanted - seen
        if not missing:
            return 0
        if time.monotonic() > deadline:
            print("missing:", sorted(missing), file=sys.stderr)
            print("seen:", sorted(s for s in seen if s[0]), file=sys.stderr)
            return 1
        time.sleep(0.5)


if __name__ == "__main__":
    sys.exit(main())
