#!/usr/bin/python3
"""Presses a button of a running program through the accessibility interface (AT-SPI),
as a screen reader would: press_button_atspi.py <program name> <button name>.
With --state instead, prints "enabled" or "disabled" and presses nothing.
Exit 0 when done, 1 when the program or the button was not found within 10 s (scaled
by TAVRO_TEST_TIME_SCALE)."""
import sys
from pathlib import Path

import pyatspi

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "libs" / "testing" / "python"))
from tavro_atspi import find  # noqa: E402
from tavro_testing import eventually  # noqa: E402


def main():
    program, button = sys.argv[1], sys.argv[2]

    def done():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == program:
                found = find(app, "push button", button)
                if found and len(sys.argv) > 3 and sys.argv[3] == "--state":
                    sensitive = found.getState().contains(pyatspi.STATE_SENSITIVE)
                    print("enabled" if sensitive else "disabled")
                    return True
                if found:
                    found.queryAction().doAction(0)
                    return True
        return False
    if eventually(done, 10, step=0.2):
        return 0
    print(f"no button {button!r} in {program!r}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
