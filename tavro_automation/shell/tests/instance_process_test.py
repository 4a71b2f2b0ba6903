#!/usr/bin/env python3
"""Real Tavro processes meeting through the instance lock and the activation channel,
and quitting through the real tray menu.

Runs Tavro's test build (ports and lock from the environment, never port 21 and never
the channel of a user's own Tavro) on a private X display with openbox as its window
manager; on Linux with a private session bus and the stand-in tray host, under Wine in
a private prefix with its own HOME and the tray-click helper.

  instance_process_test.py --program test-build/Tavro --tray-host tray-host-standin
  instance_process_test.py --program test-build/Tavro.exe --wine scripts/wine-run \
      --prefix build/.../wineprefix --tray-click tray-click.exe --window-probe window_probe.exe
"""
import argparse
import os
import queue
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "libs" / "testing" / "python"))
from tavro_testing import SESSION_BUS_CONFIG, eventually, missing_tool, scaled  # noqa: E402

ARGS = None


def port_is_free(port, address="127.0.0.1"):
    with socket.socket() as probe:
        try:
            probe.bind((address, port))
            return True
        except OSError:
            return False


class Desktop:
    """A private X display with openbox, and (on Linux) a private session bus."""

    def __init__(self, home):
        self.processes = []
        # Xvfb takes a free display number itself and writes it to the pipe, so two test
        # runs never pick the same one.
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                                                "1024x768x24"], pass_fds=(write_end,),
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as reported:
            ready, _, _ = select.select([reported], [], [], scaled(10))
            number = reported.readline().strip() if ready else ""
        if not number:
            raise RuntimeError(f"Xvfb did not report its display within {scaled(10):.0f} s")
        self.display = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.display, HOME=home, NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.window_manager = shutil.which("openbox") is not None
        if self.window_manager:
            self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            if not eventually(self.window_manager_runs, 10):
                raise RuntimeError("openbox did not take the display")
        if not ARGS.wine:
            bus = subprocess.Popen(["dbus-daemon", f"--config-file={SESSION_BUS_CONFIG}", "--nofork", "--print-address=1"],
                                   env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            self.processes.append(bus)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
            # The bus activates nothing, so the accessibility bus that AT-SPI reads the
            # window through is started here, with a runtime folder of this desktop's own.
            launcher = "/usr/libexec/at-spi-bus-launcher"
            if os.access(launcher, os.X_OK):
                self.runtime = tempfile.mkdtemp(prefix="tavro-a11y-", dir="/tmp")
                self.env["XDG_RUNTIME_DIR"] = self.runtime
                self.processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=self.env,
                                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
                if not eventually(self.accessibility_bus_named, 10):
                    raise RuntimeError("the accessibility bus did not take its name")

    def accessibility_bus_named(self):
        done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"],
                              env=self.env, capture_output=True, text=True)
        return "true" in done.stdout

    def window_manager_runs(self):
        """A window manager names itself on the root window once it manages the display."""
        done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                              text=True)
        return "window id" in done.stdout

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(scaled(5))
            except subprocess.TimeoutExpired:
                process.kill()
            if process.stdout:
                process.stdout.close()
        if getattr(self, "runtime", None):
            shutil.rmtree(self.runtime, ignore_errors=True)

    def xdotool(self, *arguments):
        done = subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True, text=True)
        return done.stdout.split()

    def shown_windows(self):
        return self.xdotool("search", "--onlyvisible", "--name", "^Tavro$")

    def active_window(self):
        found = self.xdotool("getactivewindow")
        return found[0] if found else None


class TavroProcesses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="tavro-instance-test-")
        cls.desktop = Desktop(cls.home)
        cls.started = []
        if ARGS.wine:
            cls.desktop.env["TAVRO_WINEPREFIX"] = ARGS.prefix
            # The runner makes the prefix (and starts its server) once, outside every time
            # limit; the programs then start with wine itself in the same environment, so
            # no start waits on the runner's lock.
            subprocess.run([ARGS.wine, "cmd", "/c", "exit"], env=cls.desktop.env, capture_output=True, timeout=scaled(180))
            cls.desktop.env.update(WINEPREFIX=ARGS.prefix, HOME=ARGS.prefix + ".home", WINEDEBUG="-all",
                                   WINEDLLOVERRIDES="mscoree,mshtml=")

    @classmethod
    def tearDownClass(cls):
        if ARGS.wine:
            subprocess.run(["wineserver", "-k"], env=cls.desktop.env)
        cls.desktop.close()
        shutil.rmtree(cls.home, ignore_errors=True)

    def setUp(self):
        # The first instance's ports are the ones the system picks; the program reports
        # them in the ports file, and later starts signal the activation port it got.
        name = f"ports-{os.getpid()}-{self.id().rsplit('.', 1)[-1][:40]}"
        self.ports_file = os.path.join(self.home, name)
        # Under Wine the program sees the Unix root as drive Z:.
        ports_file_for_program = "Z:" + self.ports_file.replace("/", "\\") if ARGS.wine else self.ports_file
        self.env = dict(self.desktop.env, TAVRO_TEST_ACTIVATION_PORT="0", TAVRO_TEST_FTP_PORT="0",
                        TAVRO_TEST_LOCK=name, TAVRO_TEST_PORTS_FILE=ports_file_for_program)
        if not ARGS.wine:
            self.env["LOCALAPPDATA"] = tempfile.mkdtemp(dir=self.home)
        self.activation_port = None
        self.ftp_port = None
        self.processes = []
        self.helpers = []

    def tearDown(self):
        for process in self.processes + self.helpers:
            if process.poll() is None:
                process.kill()
                process.wait(scaled(10))
            for pipe in (process.stdin, process.stdout):
                if pipe:
                    pipe.close()

    # --- starting and watching Tavro ---

    def command(self, *arguments):
        if ARGS.wine:
            return ["wine", ARGS.program, *arguments]
        return [ARGS.program, *arguments]

    # A second start has more to do under Wine (the loader) than the guard itself.
    def start_budget(self):
        return scaled(4.0 if ARGS.wine else 1.5)

    def start(self, *arguments, activation_port=0):
        """A start meant to be a first instance: it reports the ports it got."""
        if os.path.exists(self.ports_file):
            os.remove(self.ports_file)
        self.env["TAVRO_TEST_ACTIVATION_PORT"] = str(activation_port)
        process = subprocess.Popen(self.command(*arguments), env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        self.assertTrue(eventually(lambda: os.path.exists(self.ports_file), 30), "the program never reported its ports")
        with open(self.ports_file, encoding="utf-8") as file:
            ports = dict(line.split() for line in file)
        self.ftp_port = int(ports["ftp"])
        if activation_port == 0:
            self.activation_port = int(ports["activation"])
        # Later starts meet this instance on its port.
        self.env["TAVRO_TEST_ACTIVATION_PORT"] = str(self.activation_port)
        return process

    def start_first(self, *arguments):
        process = self.start(*arguments)
        self.assertNotEqual(0, self.activation_port, "the first instance never started listening")
        self.assertFalse(port_is_free(self.activation_port), "the first instance does not listen")
        return process

    def second_start(self, *arguments):
        started = time.monotonic()
        done = subprocess.run(self.command(*arguments), env=self.env, capture_output=True, timeout=scaled(30))
        return done.returncode, time.monotonic() - started

    def window(self):
        shown = self.desktop.shown_windows()
        return shown[0] if shown else None

    def assert_shown(self, why, limit=5):
        self.assertTrue(eventually(lambda: self.window() is not None, limit), f"{why}: the window is not shown")
        if self.desktop.window_manager:
            self.assertTrue(eventually(lambda: self.desktop.active_window() == self.window(), 3),
                            f"{why}: the window is shown but does not have the focus")

    def hide_with_close_button(self):
        # The window manager's close request (Alt+F4 to the active window). A key that
        # arrives before the window manager has moved the focus is lost, so try again.
        for _ in range(3):
            window = self.window()
            if window is None:
                return
            self.desktop.xdotool("windowactivate", "--sync", window)
            self.desktop.xdotool("key", "alt+F4")
            if eventually(lambda: self.window() is None, 2):
                return
        self.fail("the close request did not hide the window")

    def connect(self, payload=None, reset=False, hold=0.0):
        with socket.create_connection(("127.0.0.1", self.activation_port), timeout=scaled(2)) as client:
            if payload:
                client.sendall(payload)
            if hold:
                time.sleep(hold)
            if reset:
                client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")

    def require_window_manager(self):
        if not self.desktop.window_manager:
            missing_tool(self, "openbox is not installed: no window manager to hide, minimize and focus with")

    # --- the tray, for real ---

    def tray(self):
        if ARGS.wine:
            if not ARGS.tray_click:
                self.skipTest("no tray-click helper given")
            return WineTray(self, self.env)
        if not ARGS.tray_host:
            self.skipTest("no stand-in tray host given")
        return StandInTrayHost(self, self.env)

    # --- the cases ---

    def test_second_start_shows_the_first_from_hidden_and_from_minimized_and_ends_at_once(self):
        self.require_window_manager()
        tray = self.tray()  # without one, the close button quits instead of hiding
        first = self.start_first("--startup")
        tray.wait_for_icon()
        time.sleep(scaled(0.5))  # a window that was to come would be there by now
        self.assertIsNone(self.window(), "--startup shows no window")
        for arguments, before in ((), "hidden"), (("--startup",), "hidden"), ((), "minimized"):
            if before == "minimized":
                self.desktop.xdotool("windowminimize", "--sync", self.window())
                self.assertTrue(eventually(lambda: self.window() is None, 5), "the window did not minimize")
            status, took = self.second_start(*arguments)
            why = f"second start {list(arguments)} with the first {before}"
            self.assertEqual(0, status, why)
            self.assertLess(took, self.start_budget(), why)
            self.assert_shown(why)
            if before == "hidden" and arguments == ():
                self.hide_with_close_button()
            elif arguments == ("--startup",):
                pass  # shown: the next case minimizes it
        self.assertIsNone(first.poll(), "the first instance runs on")

    def test_every_connection_shows_the_window_and_bad_clients_never_end_the_listener(self):
        self.require_window_manager()
        tray = self.tray()  # without one, the close button quits instead of hiding
        self.start_first("--startup")
        tray.wait_for_icon()
        clients = [
            ("the request", dict(payload=b"show")),
            ("the request again", dict(payload=b"show")),
            ("other bytes", dict(payload=b"hello, anyone there?")),
            ("no bytes", dict()),
            ("a reset before any byte", dict(reset=True)),
            ("a silent client for 2 s", dict(hold=2.0)),
        ]
        for name, client in clients:
            self.connect(**client)
            self.assert_shown(name)
            self.hide_with_close_button()
            # The listener still serves the usual request after every kind of client.
            status, _ = self.second_start()
            self.assertEqual(0, status)
            self.assert_shown(f"second start after {name}")
            self.hide_with_close_button()

    def test_taken_port_leaves_the_first_without_channel_and_the_second_ends_quickly(self):
        with socket.socket() as other_program:
            other_program.bind(("127.0.0.1", 0))
            other_program.listen(2)
            self.activation_port = other_program.getsockname()[1]
            first = self.start(activation_port=self.activation_port)
            self.assertNotEqual(0, self.ftp_port, "the first instance's receiver did not start")
            self.assertFalse(port_is_free(self.ftp_port, "0.0.0.0"), "the first instance's receiver does not listen")
            self.assert_shown("the first instance without the channel")
            other_program.close()  # now nobody listens
            status, took = self.second_start()
            self.assertEqual(0, status)
            self.assertLess(took, self.start_budget())
            self.assertIsNone(first.poll(), "the first instance runs on")

    def test_after_the_first_is_killed_the_next_start_is_a_first_instance(self):
        first = self.start_first("--startup")
        first.send_signal(signal.SIGKILL)
        first.wait(scaled(10))
        self.assertTrue(eventually(lambda: port_is_free(self.activation_port), 5))
        self.start_first("--startup")  # listens again: it is a first instance

    def test_lock_this_user_may_not_open_counts_as_a_running_instance(self):
        # An instance started "as administrator" holds a lock that a normal start may not
        # open: that start still signals it and ends, and never runs a second receiver.
        if not ARGS.denied_lock_holder:
            self.skipTest("no holder of a refusing lock given (Windows only)")
        lock = f"Global\\Tavro_Single_Instance_test_{self.env['TAVRO_TEST_LOCK']}"
        holder = subprocess.Popen(["wine", ARGS.denied_lock_holder, lock], env=self.env, stdout=subprocess.PIPE,
                                  text=True)
        self.helpers.append(holder)
        self.assertEqual("held", holder.stdout.readline().strip())
        with socket.socket() as elevated_instance:
            elevated_instance.bind(("127.0.0.1", 0))
            elevated_instance.listen(2)
            elevated_instance.settimeout(scaled(5))
            self.env["TAVRO_TEST_ACTIVATION_PORT"] = str(elevated_instance.getsockname()[1])
            status, took = self.second_start()
            self.assertEqual(0, status)
            self.assertLess(took, self.start_budget())
            connection, _ = elevated_instance.accept()
            with connection:
                connection.settimeout(scaled(2))
                self.assertEqual(b"show", connection.recv(32))
        self.assertFalse(os.path.exists(self.ports_file), "no receiver and no window were started")

    def test_tray_items_show_and_quit_while_hidden_free_both_ports_and_remove_the_icon(self):
        tray = self.tray()
        first = self.start_first("--startup")
        tray.wait_for_icon()
        tray.check_menu()
        if self.desktop.window_manager:  # hiding again takes the window manager's close button
            tray.choose("Tavro 열기")
            self.assert_shown("Tavro 열기")
            self.hide_with_close_button()
        self.assertFalse(port_is_free(self.ftp_port, "0.0.0.0"))

        tray.choose("종료")
        self.assertEqual(0, first.wait(scaled(10)), "quit ends the process with status 0")
        self.assertIsNone(self.window(), "quitting never shows the window")
        self.assertTrue(port_is_free(self.activation_port), "the activation port is free at once")
        self.assertTrue(port_is_free(self.ftp_port, "0.0.0.0"), "the receiver's port is free at once")
        tray.check_gone()
        self.start_first("--startup")  # and the next start is a first instance again

    def test_close_button_quits_when_the_tray_host_never_takes_the_icon(self):
        # A hidden window could not come back: the close button quits, as "종료" would.
        if ARGS.wine:
            self.skipTest("the Windows notification area takes every icon")
        if not ARGS.tray_host:
            self.skipTest("no stand-in tray host given")
        self.require_window_manager()
        host = StandInTrayHost(self, self.env, refuse=True)
        first = self.start_first()
        self.assert_shown("the start")
        self.assertEqual("refused", host.answer(), "the program never asked the host to take its icon")
        self.desktop.xdotool("windowactivate", "--sync", self.window())
        self.desktop.xdotool("key", "alt+F4")
        self.assertEqual(0, first.wait(10), "the close request ends the program with status 0")
        self.assertTrue(port_is_free(self.activation_port))

    def test_quit_during_a_run_ends_at_once_with_status_0(self):
        # The run is started as a user would: on Linux through the accessibility interface,
        # under Wine (which has none) with the keyboard, seen there in the log box.
        if ARGS.wine:
            if not ARGS.window_probe:
                self.skipTest("no window probe given to read the log box with")
        elif subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"], capture_output=True).returncode != 0:
            missing_tool(self, "no python3-pyatspi to press the form's buttons with")
        self.require_window_manager()
        tray = self.tray()
        if not ARGS.wine:
            settings = os.path.join(self.env["LOCALAPPDATA"], "Tavro")
            os.makedirs(settings)
            with open(os.path.join(settings, "tavro_settings.json"), "w", encoding="utf-8") as file:
                file.write('{"last_entry_name": "scan", "ftp_folder": "%s"}' % os.path.join(self.env["LOCALAPPDATA"], "scans"))
            self.env.pop("NO_AT_BRIDGE")
        self.env["TAVRO_TEST_VISIT"] = "hang"
        first = self.start_first()
        tray.wait_for_icon()
        # Shown; the focus comes with the press (a first window under Wine may start behind).
        self.assertTrue(eventually(lambda: self.window() is not None, 10), "the window is not shown")

        if ARGS.wine:
            self.press_add_with_the_keyboard()
            run_started = lambda: "test visit: running" in self.window_probe_layout()
        else:
            press = os.path.join(os.path.dirname(os.path.abspath(__file__)), "press_button_atspi.py")
            state = lambda: subprocess.run(["/usr/bin/python3", press, "Tavro", "추가", "--state"], env=self.env,
                                           capture_output=True, text=True).stdout.strip()
            self.assertEqual("enabled", state())
            done = subprocess.run(["/usr/bin/python3", press, "Tavro", "추가"], env=self.env, capture_output=True,
                                  text=True)
            self.assertEqual(0, done.returncode, done.stderr)
            run_started = lambda: state() == "disabled"
        self.assertTrue(eventually(lambda: self.desktop.xdotool("search", "--onlyvisible", "--name", "^실행 확인$"), 5),
                        "no confirmation was asked")
        self.desktop.xdotool("key", "Return")  # yes: the run starts and never ends by itself
        self.assertTrue(eventually(run_started, 10), "the run did not start")
        self.assertIsNone(first.poll())

        tray.choose("종료")
        self.assertEqual(0, first.wait(scaled(5)), "quit ends the process at once with status 0, abandoning the run")
        self.assertTrue(port_is_free(self.activation_port))
        self.assertTrue(port_is_free(self.ftp_port, "0.0.0.0"))
        tray.check_gone()

    def press_add_with_the_keyboard(self):
        """From the first control (the drop-down): Tab to the address-book name, a name
        typed, six more Tabs to "추가", Enter."""
        window = self.window()
        self.desktop.xdotool("mousemove", "--window", window, "20", "20", "windowactivate", "--sync", window)
        self.assertTrue(eventually(lambda: self.desktop.active_window() == window, 3), "the window has no focus")
        self.desktop.xdotool("key", "--delay", "150", "Tab")
        self.desktop.xdotool("type", "--delay", "100", "scan")
        self.desktop.xdotool("key", "--delay", "150", *["Tab"] * 6, "Return")

    def window_probe_layout(self):
        done = subprocess.run(["wine", ARGS.window_probe, "layout", "Tavro"], env=self.env, capture_output=True,
                              text=True, errors="replace")
        return done.stdout


class StandInTrayHost:
    """The Linux tray host: a stand-in StatusNotifierWatcher on the test's bus."""

    def __init__(self, test, env, refuse=False):
        self.test = test
        self.process = subprocess.Popen([ARGS.tray_host, *(["--refuse"] if refuse else [])], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        test.helpers.append(self.process)
        # Its answers are read by a thread of their own, so that a host that never answers
        # fails the test within ANSWER_LIMIT instead of holding it until ctest's timeout.
        self.answers = queue.Queue()
        threading.Thread(target=self._read_answers, daemon=True).start()
        test.assertEqual("ready", self.answer())

    ANSWER_LIMIT = 15

    def _read_answers(self):
        for line in self.process.stdout:
            self.answers.put(line.strip())
        self.answers.put("(the tray host ended)")

    def answer(self):
        try:
            return self.answers.get(timeout=scaled(self.ANSWER_LIMIT))
        except queue.Empty:
            self.test.fail(f"the tray host gave no answer within {scaled(self.ANSWER_LIMIT):.0f} s")

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.answer()

    def wait_for_icon(self):
        line = self.answer()
        self.test.assertTrue(line.startswith("item "), f"no icon registered: {line}")

    def check_menu(self):
        self.test.assertEqual("menu Tavro 열기|종료", self.ask("menu"))

    def choose(self, text):
        self.test.assertEqual(f"clicked {text}", self.ask(f"click {text}"))

    def check_gone(self):
        self.test.assertIn(self.ask("status"), ("status gone", "status Passive"))


class WineTray:
    """The Windows notification area under Wine, driven through the icon's window."""

    POSITIONS = {"Tavro 열기": "1", "종료": "2"}

    def __init__(self, test, env):
        self.test = test
        self.env = env

    def present(self):
        done = subprocess.run(["wine", ARGS.tray_click, "Tavro", "present"], env=self.env, capture_output=True)
        return done.returncode == 0

    def wait_for_icon(self):
        self.test.assertTrue(eventually(self.present, 15, step=0.3), "the tray icon never appeared")

    def check_menu(self):
        pass  # the items are checked by choosing them by position

    def choose(self, text):
        done = subprocess.run(["wine", ARGS.tray_click, "Tavro", "choose", self.POSITIONS[text]], env=self.env,
                              capture_output=True)
        self.test.assertEqual(0, done.returncode, f"could not open the tray menu for {text}")

    def check_gone(self):
        self.test.assertFalse(self.present(), "the tray icon is still there")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--prefix")
    parser.add_argument("--tray-host")
    parser.add_argument("--tray-click")
    parser.add_argument("--denied-lock-holder")
    parser.add_argument("--window-probe")
    ARGS, rest = parser.parse_known_args()
    if ARGS.wine and not ARGS.prefix:
        parser.error("--wine needs --prefix")
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
