#!/usr/bin/python3
"""The demo's Tavro window as a screen reader sees it (AT-SPI), for tests/checks/demo-gui:
  demo-gui.window.py read NAME...   prints "NAME=text" for each text field of that name
  demo-gui.window.py press NAME     presses the push button of that name (a dialog's too)
Exit 0 when done, 1 when the window or a control was not found within 60 s (scaled by
TAVRO_TEST_TIME_SCALE)."""
import sys
from pathlib import Path

import pyatspi

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "libs" / "testing" / "python"))
from tavro_atspi import find  # noqa: E402
from tavro_testing import eventually  # noqa: E402


def in_tavro(role, name):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.name == "Tavro":
            found = find(application, role, name)
            if found:
                return found
    return None


def main():
    action, names = sys.argv[1], sys.argv[2:]
    if action == "press":
        def pressed():
            button = in_tavro("push button", names[0])
            return bool(button) and button.queryAction().doAction(0)
        if eventually(pressed, 60, step=0.2):
            return 0
        print(f"no button {names[0]!r} in Tavro", file=sys.stderr)
        return 1
    texts = {}

    def all_read():
        for name in names:
            field = in_tavro("text", name)
            if not field:
                return False
            texts[name] = field.queryText().getText(0, -1)
        return True
    if not eventually(all_read, 60, step=0.5):
        print(f"not all of {names} found in Tavro; read: {texts}", file=sys.stderr)
        return 1
    for name in names:
        print(f"{name}={texts[name]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
