"""What the Python tests share with the C++ ones (libs/testing): one time scale for every
limit, one way to wait for a state, and what a missing tool means."""

import math
import os
import time
from pathlib import Path

# A private session bus's configuration that activates nothing: start one with
# dbus-daemon --config-file=SESSION_BUS_CONFIG (the tests start what they need on it).
SESSION_BUS_CONFIG = Path(__file__).resolve().parents[1] / "dbus" / "session-without-services.conf"


def time_scale():
    """TAVRO_TEST_TIME_SCALE (a positive number, default 1); a mistyped value is an error,
    not 1."""
    text = os.environ.get("TAVRO_TEST_TIME_SCALE", "")
    if not text:
        return 1.0
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not (math.isfinite(value) and value > 0):
        raise ValueError(f'TAVRO_TEST_TIME_SCALE must be a positive number, not "{text}"')
    return value


def scaled(seconds):
    """A limit for something that must come, in seconds, on this machine's scale."""
    return seconds * time_scale()


def eventually(condition, limit, step=0.05):
    """True once condition() is; False when the scaled limit passes first."""
    deadline = time.monotonic() + scaled(limit)
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(step)
    return True


def tools_required():
    """Under scripts/test the bootstrap has installed every tool the tests use."""
    return os.environ.get("TAVRO_TEST_TOOLS_REQUIRED", "") not in ("", "0")


def missing_tool(test_case, why):
    """Ends the unittest case: a failure under scripts/test, a skip elsewhere."""
    if tools_required():
        test_case.fail(why + " (TAVRO_TEST_TOOLS_REQUIRED: the tool must be here)")
    test_case.skipTest(why)
