#!/usr/bin/python3
"""Finds the controls of the running Tavro window through AT-SPI, as a screen reader
does, and checks that each expected control carries its name and role.

usage: accessible_names.py "NAME=ROLE" ...   (needs the session bus of the program)
Exits 0 when all are found within 20 s (scaled by TAVRO_TEST_TIME_SCALE), else 1 with
what is missing and what was seen.
"""
import sys
from pathlib import Path

import pyatspi

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "libs" / "testing" / "python"))
from tavro_testing import eventually  # noqa: E402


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
    seen = set()

    def all_found():
        seen.clear()
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            application = desktop.getChildAtIndex(i)
            if application is not None and application.name == "Tavro":
                seen.update(controls_of(application))
        return not wanted - seen
    if eventually(all_found, 20, step=0.5):
        return 0
    print("missing:", sorted(wanted - seen), file=sys.stderr)
    print("seen:", sorted(s for s in seen if s[0]), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
