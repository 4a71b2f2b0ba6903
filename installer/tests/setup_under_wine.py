#!/usr/bin/env python3
"""The installer and the uninstaller, run for real under Wine.

One Wine prefix (with its own HOME) and one private Xvfb serve all cases; each case
clears what the one before it left. PowerShell and netsh are stand-ins placed over
Wine's own in the prefix's system32: the PowerShell one answers the desktop query and
saves shortcuts through IShellLinkW, and both record every call, so the calls can be
compared whole. Tavro.exe is a stand-in too, which records that it was started.
"""

import argparse
import contextlib
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "libs" / "testing" / "python"))
from tavro_testing import eventually, scaled, tools_required  # noqa: E402

OPTIONS = None
WINE = None

DONE_TITLE = "Tavro 설치 완료"
DONE_TEXT = "설치가 완료되었습니다. 바탕화면 바로가기로 실행하세요."
INSTALL_FAILED_TITLE = "Tavro 설치 실패"
UNINSTALL_FAILED_TITLE = "Tavro 제거 실패"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavro"
PROGRAM_FILES_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion"
DEFAULT_INSTALL_DIR = r"C:\Program Files\Tavro"
STARTUP_IN_APPDATA = r"Microsoft\Windows\Start Menu\Programs\Startup\Tavro.lnk"
SETUP_DIR = r"C:\setup"
PAYLOAD_TIME = 1704164645  # 2024-01-02 03:04:05 UTC: far from "now", so a kept time shows
APOSTROPHE_USER = "o'neil"

DESKTOP_QUERY = ["powershell", "-NoProfile", "-Command", "[Environment]::GetFolderPath('Desktop')"]
FIREWALL_ADD = ["netsh", "advfirewall", "firewall", "add", "rule", "name=Tavro FTP", "dir=in",
                "action=allow", "protocol=TCP", "localport=21"]
FIREWALL_DELETE = ["netsh", "advfirewall", "firewall", "delete", "rule", "name=Tavro FTP"]
USER_SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
# Where a silent install puts its shortcuts: the all-users folders of the prefix.
ALL_USERS_DESKTOP_LINK = r"C:\users\Public\Desktop\Tavro.lnk"
ALL_USERS_STARTUP_LINK = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\StartUp\Tavro.lnk"
# The default logs: the system's temporary folder.
DEFAULT_INSTALL_LOG = r"C:\windows\temp\Tavro-install.log"
DEFAULT_UNINSTALL_LOG = r"C:\windows\temp\Tavro-uninstall.log"
SETUP_FAILED = 1603
LOG_UNAVAILABLE = 1622
USAGE_ERROR = 1639


def firewall_program_rule(app):
    """The second rule of the same name: every port the installed program listens on."""
    return ["netsh", "advfirewall", "firewall", "add", "rule", "name=Tavro FTP", "dir=in", "action=allow",
            "program=" + app, "protocol=TCP"]


def shortcut_call(path, target, arguments, icon):
    """The PowerShell call that makes one shortcut, written out by hand."""
    def q(value):
        return value.replace("'", "''")
    workdir = target.rsplit("\\", 1)[0]
    script = (f"$w=New-Object -ComObject WScript.Shell; $s=$w.CreateShortcut('{q(path)}'); "
              f"$s.TargetPath='{q(target)}'; $s.Arguments='{q(arguments)}'; "
              f"$s.WorkingDirectory='{q(workdir)}'; $s.IconLocation='{q(icon)},0'; $s.Save()")
    return ["powershell", "-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script]


class Wine:
    """A Wine prefix of our own with the stand-ins in place, and a private X display."""

    def __init__(self, work: Path):
        self.work = work
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        self.prefix = work / "prefix"
        home = work / "home"
        home.mkdir()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("WINE", "DISPLAY", "TAVRO_"))}
        self.env.update(WINEPREFIX=str(self.prefix), HOME=str(home), WINEDEBUG="-all",
                        # Wine's own powershell and netsh are built in; ours replace their files.
                        WINEDLLOVERRIDES="mscoree,mshtml=;powershell.exe=n;netsh.exe=n",
                        TAVRO_STAND_IN_LOG=r"C:\tavro-test\calls.log")
        self.xvfb = None
        self.user = pwd.getpwuid(os.getuid()).pw_name
        try:
            self.prepare()
        except BaseException:
            self.close()
            raise

    def prepare(self):
        self.start_display()
        # wineboot's status tells nothing (it complains about a missing 32-bit Wine): the
        # registry files show that the prefix is made.
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=scaled(180))
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=scaled(180))
        if not (self.prefix / "system.reg").exists():
            raise RuntimeError(f"wineboot made no prefix in {self.prefix}")
        self.c_drive = self.prefix / "drive_c"
        self.start_session()
        system32 = self.c_drive / "windows" / "system32"
        stand_ins = Path(OPTIONS.stand_ins)
        shutil.copy(stand_ins / "netsh.exe", system32 / "netsh.exe")
        shutil.copy(stand_ins / "powershell.exe", system32 / "WindowsPowerShell" / "v1.0" / "powershell.exe")
        self.unix("C:\\tavro-test").mkdir()

    def start_session(self):
        """A lasting wineserver, which saves the start-up of one per call. Wine takes the
        profile folder of the session's first program from USER and keeps it."""
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=scaled(30))
        self.run(["cmd", "/c", "exit"])
        for name in ("Desktop", "Downloads", "Documents"):
            # The prefix links these into HOME; the tests want folders of the prefix's own.
            folder = self.c_drive / "users" / self.user / name
            if folder.is_symlink():
                folder.unlink()
            folder.mkdir(exist_ok=True)

    @contextlib.contextmanager
    def session_of(self, user):
        """Runs the block in a Wine session of another user (another profile folder)."""
        def switch(to):
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=scaled(30))
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=scaled(60))
            self.user = to
            self.start_session()
        previous = self.user
        switch(user)
        try:
            yield
        finally:
            switch(previous)

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"],
                                     pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not report its display number")
        self.env["DISPLAY"] = ":" + number

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=scaled(30))
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=scaled(10))

    # --- paths and processes

    def unix(self, windows_path) -> Path:
        """The Unix path of a C: path, matching existing names without regard to case as
        Windows does (Wine's prefix has "StartUp", say)."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        path = self.c_drive
        for name in windows_path[3:].split("\\"):
            if not (path / name).exists() and path.is_dir():
                name = next((p.name for p in path.iterdir() if p.name.lower() == name.lower()), name)
            path = path / name
        return path

    def environment(self, **extra):
        return dict(self.env, USER=self.user, **extra)

    def run(self, args, timeout=60, **extra):
        """Runs a program to its end. Output goes through files, not pipes: the services
        that Wine starts beside the first program would hold a pipe open long after."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.run(["wine", *args], env=self.environment(**extra), stdout=out, stderr=err,
                                     timeout=scaled(timeout))
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(process.args, process.returncode, out.read(), err.read())

    def start(self, args, **extra):
        """Starts a program in C:\\setup and returns at once."""
        return subprocess.Popen(["wine", *args], env=self.environment(**extra), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=self.unix(SETUP_DIR))

    # --- what the programs left

    def calls(self):
        log = self.unix(r"C:\tavro-test\calls.log")
        if not log.exists():
            return []
        return [json.loads(line) for line in log.read_text(encoding="utf-8").splitlines()]

    def clear_calls(self):
        self.unix(r"C:\tavro-test\calls.log").unlink(missing_ok=True)

    def registry_values(self, key):
        """The values of a key as {name: (type, data)}; None when the key is not there."""
        result = self.run(["reg", "query", key, "/reg:64"])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            match = re.match(r"^    (\S.*?)    (REG_\w+)    (.*)$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def read_shortcut(self, windows_path):
        result = self.run([str(Path(OPTIONS.stand_ins) / "read_shortcut.exe"), windows_path])
        if result.returncode != 0:
            raise AssertionError(f"cannot read shortcut {windows_path}: status {result.returncode}")
        return json.loads(result.stdout.decode("utf-8"))

    # --- the screen

    def run_watched(self, args, limit=90, **extra):
        """Runs a program to its end while watching the screen. Returns its exit code and
        the titles of every window seen while it ran (each one closed with Enter, so a
        box cannot hold the run up)."""
        screen = set(self.windows("--name", ""))  # the root window is "visible" too
        with tempfile.TemporaryFile() as out:
            # Through exit_code.exe: Wine gives Unix only the low 8 bits of an exit code.
            process = subprocess.Popen(["wine", str(Path(OPTIONS.stand_ins) / "exit_code.exe"), *args],
                                       env=self.environment(**extra), stdout=out, stderr=subprocess.DEVNULL,
                                       cwd=self.unix(SETUP_DIR))
            seen = []
            deadline = time.monotonic() + scaled(limit)
            try:
                while process.poll() is None:
                    for window in set(self.windows("--name", "")) - screen:
                        title = subprocess.run(["xdotool", "getwindowname", window], env=self.env,
                                               capture_output=True, text=True, timeout=scaled(10)).stdout.strip()
                        seen.append(title)
                        self.press_enter(window)
                    if time.monotonic() > deadline:
                        raise AssertionError(f"{args[0]} still running after {scaled(limit):.0f} s; windows: {seen}")
                    time.sleep(0.05)
            finally:
                if process.poll() is None:
                    process.kill()
            out.seek(0)
            printed = out.read().decode().strip()
        if process.returncode != 0 or not printed:
            raise AssertionError(f"exit_code.exe could not run {args[0]}: status {process.returncode}")
        return int(printed), seen

    def log_lines(self, windows_path):
        """A setup log's lines without their time stamps."""
        text = self.unix(windows_path).read_bytes().decode("utf-8-sig")
        return [re.sub(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ", "", line) for line in text.splitlines()]

    def windows(self, *query):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", *query], env=self.env, capture_output=True,
                                text=True, timeout=scaled(10))
        return result.stdout.split()

    def wait_for_window(self, title, process, wrong_title, limit=60):
        """The window id of the box `title`; fails at once, with its text, when the box
        `wrong_title` shows instead."""
        found = []

        def shown():
            found[:] = self.windows("--name", "^" + re.escape(title) + "$")
            if found:
                return True
            wrong = self.windows("--name", "^" + re.escape(wrong_title) + "$")
            if wrong:
                text = self.window_text(wrong_title)
                self.press_enter(wrong[0])
                raise AssertionError(f"'{wrong_title}' shown instead of '{title}': {text}")
            if process.poll() is not None:
                raise AssertionError(f"the program ended (status {process.returncode}) before showing '{title}'")
            return False
        if not eventually(shown, limit, step=0.2):
            raise AssertionError(f"no window '{title}' within {scaled(limit):.0f} s")
        return found[0]

    def window_text(self, title):
        """The message of the box with this title, read through its static controls."""
        result = self.run([str(Path(OPTIONS.stand_ins) / "read_window_text.exe"), title])
        if result.returncode != 0:
            raise AssertionError(f"cannot read the window '{title}': status {result.returncode}")
        texts = json.loads(result.stdout.decode("utf-8"))
        return max(texts, key=len) if texts else ""

    def press_enter(self, window):
        subprocess.run(["xdotool", "key", "--window", window, "Return"], env=self.env, timeout=scaled(10),
                       capture_output=True)


class SetupCase(unittest.TestCase):
    """Helpers shared by the cases: a clean slate, a payload, running the programs."""

    def setUp(self):
        for folder in (DEFAULT_INSTALL_DIR, r"C:\Apps O'Neil", SETUP_DIR, r"C:\Scan", r"C:\Redirected"):
            shutil.rmtree(WINE.unix(folder), ignore_errors=True)
        for link in (ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK, DEFAULT_INSTALL_LOG, DEFAULT_UNINSTALL_LOG):
            WINE.unix(link).unlink(missing_ok=True)
        for user in (WINE.user, APOSTROPHE_USER):
            for link in (rf"C:\users\{user}\Desktop\Tavro.lnk", rf"C:\users\{user}\AppData\Roaming\{STARTUP_IN_APPDATA}"):
                WINE.unix(link).unlink(missing_ok=True)
        WINE.run(["reg", "delete", UNINSTALL_KEY, "/f", "/reg:64"])
        WINE.clear_calls()
        WINE.unix(SETUP_DIR).mkdir(parents=True)

    def payload(self, installer=None, with_folder=True):
        """The installer in C:\\setup with a payload folder beside it (stand-in Tavro)."""
        installer = installer or OPTIONS.installer
        shutil.copy(installer, WINE.unix(SETUP_DIR + r"\installer.exe"))
        if not with_folder:
            return None
        folder = WINE.unix(SETUP_DIR + r"\payload")
        folder.mkdir()
        shutil.copy(Path(OPTIONS.stand_ins) / "Tavro.exe", folder / "Tavro.exe")
        shutil.copy(OPTIONS.uninstaller, folder / "uninstall.exe")
        shutil.copy(OPTIONS.icon, folder / "tavro_icon.ico")
        for file in folder.iterdir():
            os.utime(file, (PAYLOAD_TIME, PAYLOAD_TIME))
        return folder

    def install(self, expect_title=DONE_TITLE, while_box_shows=None, **extra):
        """Runs the installer until its box shows, lets the case look, closes the box.
        Returns the exit status and the text of the box."""
        installer = WINE.start([SETUP_DIR + r"\installer.exe"], **extra)
        try:
            other = INSTALL_FAILED_TITLE if expect_title == DONE_TITLE else DONE_TITLE
            window = WINE.wait_for_window(expect_title, installer, other)
            text = WINE.window_text(expect_title)
            if while_box_shows:
                while_box_shows()
            WINE.press_enter(window)
            installer.wait(timeout=scaled(60))
        finally:
            if installer.poll() is None:
                installer.kill()
        return installer.returncode, text

    def uninstall(self, folder, **extra):
        """Runs the uninstall.exe already in `folder`. Returns its status and the moment it ended."""
        result = WINE.run([folder + r"\uninstall.exe"], timeout=60, **extra)
        return result.returncode, time.monotonic()

    def wait_until_gone(self, windows_path, limit=10):
        if not eventually(lambda: not WINE.unix(windows_path).exists(), limit, step=0.1):
            self.fail(f"{windows_path} still there {scaled(limit):.0f} s after the uninstaller ended")
        return time.monotonic()

    def calls_of(self, program):
        return [c for c in WINE.calls() if c[0] == program]

    def wait_for_calls(self, program, count, limit=20):
        """The calls of `program` once there are `count` of them (Tavro is started last and
        not waited for, so its record may come after the installer has ended)."""
        if not eventually(lambda: len(self.calls_of(program)) >= count, limit, step=0.1):
            self.fail(f"{program} called {len(self.calls_of(program))} times, not {count}, "
                      f"within {scaled(limit):.0f} s")
        return self.calls_of(program)

    def assert_shortcut(self, link, install_dir, arguments):
        self.assertEqual(
            {"target": install_dir + r"\Tavro.exe", "arguments": arguments, "working_directory": install_dir,
             "icon_location": install_dir + r"\tavro_icon.ico", "icon_index": 0},
            WINE.read_shortcut(link))

    def expected_install_calls(self, desktop, startup, install_dir):
        app, icon = install_dir + r"\Tavro.exe", install_dir + r"\tavro_icon.ico"
        return [DESKTOP_QUERY,
                shortcut_call(desktop, app, "", icon),
                shortcut_call(startup, app, "--startup", icon),
                FIREWALL_ADD,
                firewall_program_rule(app)]

    def expected_key(self, install_dir, links=None):
        installed_bytes = sum(WINE.unix(install_dir + "\\" + name).stat().st_size
                              for name in ("Tavro.exe", "uninstall.exe", "tavro_icon.ico"))
        uninstaller = '"' + install_dir + r'\uninstall.exe"'
        return {"DisplayName": ("REG_SZ", "Tavro"), "DisplayVersion": ("REG_SZ", OPTIONS.version),
                "Publisher": ("REG_SZ", "Tavro"), "InstallLocation": ("REG_SZ", install_dir),
                "UninstallString": ("REG_SZ", uninstaller),
                "DisplayIcon": ("REG_SZ", install_dir + r"\Tavro.exe"),
                "QuietUninstallString": ("REG_SZ", uninstaller + " /S"),
                "EstimatedSize": ("REG_DWORD", hex((installed_bytes + 1023) // 1024)),
                "NoModify": ("REG_DWORD", "0x1"), "NoRepair": ("REG_DWORD", "0x1"),
                "TavroDesktopShortcut": ("REG_SZ", (links or self.own_links())[0]),
                "TavroStartupShortcut": ("REG_SZ", (links or self.own_links())[1])}

    def own_links(self):
        return (self.profile() + r"\Desktop\Tavro.lnk", self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA)

    def assert_only_shortcuts(self, links, install_dir=DEFAULT_INSTALL_DIR):
        """Exactly this set of Tavro shortcuts, desktop then startup, of the own and the
        all-users ones."""
        every = self.own_links() + (ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK)
        self.assertEqual(sorted(links), sorted(link for link in every if WINE.unix(link).exists()))
        for link, arguments in zip(links, ("", "--startup")):
            self.assert_shortcut(link, install_dir, arguments)

    def profile(self):
        return rf"C:\users\{WINE.user}"

    def temp_folder(self):
        """The temporary folder of the Wine user (not under AppData in Wine's profile)."""
        printed = WINE.run(["cmd", "/c", "echo %TEMP%"]).stdout.decode().strip()
        folder = WINE.unix(printed)
        folder.mkdir(parents=True, exist_ok=True)
        return folder


class InstallerTest(SetupCase):

    def test_install_lays_out_everything_then_starts_tavro_after_the_box(self):
        payload = self.payload()
        desktop = self.profile() + r"\Desktop\Tavro.lnk"
        startup = self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA
        seen = {}

        def while_box_shows():
            seen["windows"] = WINE.windows("--class", "installer.exe")
            seen["calls"] = WINE.calls()
            seen["key"] = WINE.registry_values(UNINSTALL_KEY)

        status, text = self.install(while_box_shows=while_box_shows)
        self.assertEqual(0, status)
        self.assertEqual(DONE_TEXT, text)
        self.assertEqual(1, len(seen["windows"]), "the box is the installer's only window on screen")
        self.assertEqual(self.expected_install_calls(desktop, startup, DEFAULT_INSTALL_DIR), seen["calls"],
                         "all steps done, Tavro not yet started while the box shows")
        self.assertEqual([["Tavro.exe", "cwd=" + SETUP_DIR]], self.wait_for_calls("Tavro.exe", 1),
                         "Tavro started once, no arguments, in the installer's working folder")

        for name in ("Tavro.exe", "uninstall.exe", "tavro_icon.ico"):
            installed = WINE.unix(DEFAULT_INSTALL_DIR + "\\" + name)
            self.assertEqual((payload / name).read_bytes(), installed.read_bytes(), name)
            self.assertEqual(PAYLOAD_TIME, int(installed.stat().st_mtime), f"{name} keeps its last-write time")
        self.assert_shortcut(desktop, DEFAULT_INSTALL_DIR, "")
        self.assert_shortcut(startup, DEFAULT_INSTALL_DIR, "--startup")
        self.assertEqual(self.expected_key(DEFAULT_INSTALL_DIR), seen["key"])

    def test_second_install_while_tavro_runs_replaces_it_and_starts_the_new_one(self):
        payload = self.payload()
        self.assertEqual(0, self.install()[0])
        self.wait_for_calls("Tavro.exe", 1)
        app = DEFAULT_INSTALL_DIR + r"\Tavro.exe"
        running = WINE.start([app], TAVRO_STAND_IN_LINGER_MS="60000")
        self.wait_for_calls("Tavro.exe", 2)
        startup = self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA
        WINE.unix(startup).unlink()
        WINE.run(["reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.9", "/f", "/reg:64"])
        newer_tavro = (payload / "Tavro.exe").read_bytes() + b"a newer Tavro"
        (payload / "Tavro.exe").write_bytes(newer_tavro)
        (payload / "tavro_icon.ico").write_bytes(b"a newer icon")
        os.utime(payload / "tavro_icon.ico", (PAYLOAD_TIME + 60, PAYLOAD_TIME + 60))

        try:
            self.assertEqual(0, self.install()[0])
            self.assertIsNotNone(running.wait(timeout=scaled(10)), "the running Tavro was ended")
        finally:
            if running.poll() is None:
                running.kill()
        self.assertEqual(newer_tavro, WINE.unix(app).read_bytes())
        installed_icon = WINE.unix(DEFAULT_INSTALL_DIR + r"\tavro_icon.ico")
        self.assertEqual(b"a newer icon", installed_icon.read_bytes())
        self.assertEqual(PAYLOAD_TIME + 60, int(installed_icon.stat().st_mtime))
        self.assert_shortcut(startup, DEFAULT_INSTALL_DIR, "--startup")
        self.assertEqual(self.expected_key(DEFAULT_INSTALL_DIR), WINE.registry_values(UNINSTALL_KEY))
        self.assertEqual([FIREWALL_ADD, firewall_program_rule(app)] * 2, self.calls_of("netsh"))
        self.wait_for_calls("Tavro.exe", 3)  # and the new Tavro is started

    def test_system_programs_come_from_the_system_folder_not_the_programs_own(self):
        # Windows looks for a bare program name in the program's own folder and the
        # working folder before System32; here both hold programs of the tools' names.
        self.payload()
        planted = Path(OPTIONS.stand_ins) / "planted.exe"
        names = ("powershell.exe", "netsh.exe", "taskkill.exe", "cmd.exe")
        for name in names:
            shutil.copy(planted, WINE.unix(SETUP_DIR + "\\" + name))
        self.assertEqual(0, self.install()[0])
        self.wait_for_calls("Tavro.exe", 1)
        for name in names:
            shutil.copy(planted, WINE.unix(DEFAULT_INSTALL_DIR + "\\" + name))
        # The removal command's cmd works from the install folder's parent.
        planted_ping = WINE.unix(r"C:\Program Files\ping.exe")
        shutil.copy(planted, planted_ping)
        self.addCleanup(planted_ping.unlink)
        self.assertEqual(0, self.uninstall(DEFAULT_INSTALL_DIR)[0])
        self.wait_until_gone(DEFAULT_INSTALL_DIR)
        self.assertEqual([], self.calls_of("planted"))
        self.assertEqual(["netsh"] * 3 + ["powershell"] * 3, sorted(c[0] for c in WINE.calls() if c[0] != "Tavro.exe"))

    def test_tavro_started_by_the_installer_itself_when_the_desktop_shell_cannot_be_reached(self):
        self.payload()
        # Without the proxies of the shell's interfaces no call reaches the desktop shell
        # (Explorer, which Wine has too).
        overrides = WINE.env["WINEDLLOVERRIDES"] + ";actxprxy=d"
        self.assertEqual(0, self.install(WINEDLLOVERRIDES=overrides)[0])
        self.assertEqual([["Tavro.exe", "cwd=" + SETUP_DIR]], self.wait_for_calls("Tavro.exe", 1))

    def test_apostrophes_in_user_and_program_folders(self):
        # The user's profile (so desktop and APPDATA) and Program Files all hold a quote.
        with WINE.session_of(APOSTROPHE_USER):
            self.setUp()
            self.payload()
            install_dir = r"C:\Apps O'Neil\Tavro"
            WINE.run(["reg", "add", PROGRAM_FILES_KEY, "/v", "ProgramFilesDir", "/d", r"C:\Apps O'Neil", "/f",
                      "/reg:64"])
            try:
                status, _ = self.install()
            finally:
                WINE.run(["reg", "add", PROGRAM_FILES_KEY, "/v", "ProgramFilesDir", "/d", r"C:\Program Files", "/f",
                          "/reg:64"])
            self.assertEqual(0, status)
            desktop = self.profile() + r"\Desktop\Tavro.lnk"
            startup = self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA
            self.wait_for_calls("Tavro.exe", 1)
            self.assertEqual(self.expected_install_calls(desktop, startup, install_dir),
                             [c for c in WINE.calls() if c[0] != "Tavro.exe"])
            self.assert_shortcut(desktop, install_dir, "")
            self.assert_shortcut(startup, install_dir, "--startup")
            self.assertEqual(self.expected_key(install_dir), WINE.registry_values(UNINSTALL_KEY))

            # Uninstalled from there, the recorded location (not the default folder) is removed.
            status, _ = self.uninstall(install_dir)
            self.assertEqual(0, status)
            self.assertFalse(WINE.unix(desktop).exists() or WINE.unix(startup).exists())
            self.wait_until_gone(install_dir)

    def test_desktop_folder_as_reported_else_under_the_profile(self):
        cases = [
            ("a redirected desktop", r"C:\Redirected\Desktop", r"C:\Redirected\Desktop\Tavro.lnk"),
            ("nothing but white space", "", self.profile() + r"\Desktop\Tavro.lnk"),
        ]
        for label, reported, expected_link in cases:
            with self.subTest(label):
                self.setUp()
                self.payload()
                WINE.unix(r"C:\Redirected\Desktop").mkdir(parents=True)
                self.assertEqual(0, self.install(TAVRO_STAND_IN_DESKTOP=reported)[0])
                self.assert_shortcut(expected_link, DEFAULT_INSTALL_DIR, "")

    def test_blocked_powershell_takes_the_known_desktop_folder_and_makes_the_shortcuts_itself(self):
        # As on an office PC whose policy blocks PowerShell: every call fails at once.
        self.payload()
        status, text = self.install(TAVRO_STAND_IN_POWERSHELL_BLOCKED="1")
        self.assertEqual(0, status, text)
        self.assertEqual(DONE_TEXT, text)
        desktop = self.profile() + r"\Desktop\Tavro.lnk"
        startup = self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA
        app = DEFAULT_INSTALL_DIR + r"\Tavro.exe"
        self.wait_for_calls("Tavro.exe", 1)
        self.assertEqual([DESKTOP_QUERY, FIREWALL_ADD, firewall_program_rule(app)],
                         [c for c in WINE.calls() if c[0] != "Tavro.exe"],
                         "PowerShell asked once, first; the shortcuts made without it")
        self.assert_shortcut(desktop, DEFAULT_INSTALL_DIR, "")
        self.assert_shortcut(startup, DEFAULT_INSTALL_DIR, "--startup")
        self.assertEqual(self.expected_key(DEFAULT_INSTALL_DIR), WINE.registry_values(UNINSTALL_KEY))

    def test_failing_shortcut_stops_before_firewall_and_registry(self):
        self.payload()
        status, text = self.install(expect_title=INSTALL_FAILED_TITLE, TAVRO_STAND_IN_SHORTCUT_FAILS="Startup")
        self.assertEqual(SETUP_FAILED % 256, status, "Wine passes the low 8 bits of the exit code on")
        startup = self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA
        self.assertEqual(f"'시작프로그램 바로가기 만들기' 단계에서 설치가 중단되었습니다.\n\n"
                         f"Exception calling \"Save\": Unable to save shortcut \"{startup}\".", text)
        self.assertEqual(["powershell", "powershell", "powershell"], [c[0] for c in WINE.calls()],
                         "no firewall rule and no start of Tavro after the failed step")
        self.assertIsNone(WINE.registry_values(UNINSTALL_KEY))
        self.assert_shortcut(self.profile() + r"\Desktop\Tavro.lnk", DEFAULT_INSTALL_DIR, "")

    def test_embedded_payload_when_no_folder_is_beside_the_installer(self):
        self.payload(installer=OPTIONS.embedded_installer, with_folder=False)
        self.assertEqual(0, self.install()[0])
        expected = {"Tavro.exe": Path(OPTIONS.stand_ins) / "Tavro.exe", "uninstall.exe": Path(OPTIONS.uninstaller),
                    "tavro_icon.ico": Path(OPTIONS.icon)}
        for name, source in expected.items():
            self.assertEqual(source.read_bytes(), WINE.unix(DEFAULT_INSTALL_DIR + "\\" + name).read_bytes(), name)
        self.wait_for_calls("Tavro.exe", 1)
        temp = self.temp_folder()
        self.assertEqual([], sorted(p.name for p in temp.glob("tavro-setup-*")), "unpacked copies removed")

    def test_embedded_payload_never_goes_into_a_folder_someone_else_made(self):
        # As SYSTEM the temporary folder is C:\Windows\Temp, where every user may make
        # folders: here links, under each name the unpacking may try, to a folder of the
        # user's own files. Neither are they removed, nor is anything unpacked into them.
        self.payload(installer=OPTIONS.embedded_installer, with_folder=False)
        temp = self.temp_folder()
        victim = WINE.unix(r"C:\tavro-test\someone's files")
        victim.mkdir()
        (victim / "notes.txt").write_text("kept")
        planted = [temp / f"tavro-setup-{pid}{suffix}" for pid in range(0, 8192, 4) for suffix in ("", "-0")]
        for link in planted:
            link.symlink_to(victim, target_is_directory=True)
        try:
            status, seen = WINE.run_watched([SETUP_DIR + r"\installer.exe", "/S"])
        finally:
            for link in planted:
                link.unlink()
        self.assertEqual(["notes.txt"], sorted(p.name for p in victim.iterdir()) if victim.exists() else [],
                         "the folder a link pointed at is untouched")
        self.assertEqual((0, []), (status, seen))
        self.assertEqual((Path(OPTIONS.stand_ins) / "Tavro.exe").read_bytes(),
                         WINE.unix(DEFAULT_INSTALL_DIR + r"\Tavro.exe").read_bytes())
        shutil.rmtree(victim)


class UninstallerTest(SetupCase):

    def install_quietly(self):
        self.payload()
        self.assertEqual(0, self.install()[0])
        self.wait_for_calls("Tavro.exe", 1)
        WINE.clear_calls()

    def user_data(self):
        """A settings file and a received scan, which the uninstaller must leave alone."""
        settings = WINE.unix(self.profile() + r"\AppData\Local\Tavro\tavro_settings.json")
        scan = WINE.unix(r"C:\Scan\scan0001.pdf")
        for file in (settings, scan):
            file.parent.mkdir(parents=True, exist_ok=True)
            file.write_text("kept")
        return settings, scan

    def test_uninstall_ends_tavro_removes_the_layout_and_keeps_user_data(self):
        self.install_quietly()
        kept = self.user_data()
        tavro = WINE.start([DEFAULT_INSTALL_DIR + r"\Tavro.exe"], TAVRO_STAND_IN_LINGER_MS="60000")
        self.assertTrue(eventually(lambda: self.calls_of("Tavro.exe"), 30, step=0.1), "the Tavro stand-in did not start")

        try:
            status, ended = self.uninstall(DEFAULT_INSTALL_DIR)
            self.assertEqual(0, status)
            self.assertIsNotNone(tavro.wait(timeout=scaled(10)), "the running Tavro was ended")
        finally:
            if tavro.poll() is None:
                tavro.kill()
        self.assertFalse(WINE.unix(self.profile() + r"\Desktop\Tavro.lnk").exists())
        self.assertFalse(WINE.unix(self.profile() + r"\AppData\Roaming" + "\\" + STARTUP_IN_APPDATA).exists())
        self.assertEqual([FIREWALL_DELETE], self.calls_of("netsh"))
        self.assertIsNone(WINE.registry_values(UNINSTALL_KEY))
        gone = self.wait_until_gone(DEFAULT_INSTALL_DIR)
        print(f"install folder gone {gone - ended:.1f} s after the uninstaller ended", file=sys.stderr)
        for file in kept:
            self.assertEqual("kept", file.read_text())

    def test_desktop_shortcut_removed_from_the_redirected_desktop(self):
        redirected = r"C:\Redirected\Desktop"
        WINE.unix(redirected).mkdir(parents=True)
        # In a Wine session of its own: a desktop shell that has run with the redirected
        # desktop does not recover when the next case removes that folder (its installs
        # then never start Tavro).
        with WINE.session_of(WINE.user):
            WINE.run(["reg", "add", USER_SHELL_FOLDERS, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d", redirected, "/f"])
            try:
                self.install_quietly()
                link = WINE.unix(redirected + r"\Tavro.lnk")
                self.assertTrue(link.exists(), "the installer made it on the desktop Windows reports")
                self.assertEqual(0, self.uninstall(DEFAULT_INSTALL_DIR)[0])
                self.assertFalse(link.exists())
            finally:
                WINE.run(["reg", "add", USER_SHELL_FOLDERS, "/v", "Desktop", "/t", "REG_EXPAND_SZ", "/d",
                          r"%USERPROFILE%\Desktop", "/f"])

    def test_unset_appdata_stops_at_the_shortcuts_instead_of_using_a_relative_path(self):
        self.install_quietly()
        # Where a startup shortcut path without APPDATA would point: under the working folder.
        relative = WINE.unix(SETUP_DIR + "\\" + STARTUP_IN_APPDATA)
        relative.parent.mkdir(parents=True)
        relative.write_text("someone else's file")
        uninstaller = WINE.start(["cmd", "/c", "set", "APPDATA=&", DEFAULT_INSTALL_DIR + r"\uninstall.exe"])
        try:
            window = WINE.wait_for_window(UNINSTALL_FAILED_TITLE, uninstaller, DONE_TITLE)
            text = WINE.window_text(UNINSTALL_FAILED_TITLE)
            WINE.press_enter(window)
            uninstaller.wait(timeout=scaled(30))
        finally:
            if uninstaller.poll() is None:
                uninstaller.kill()
        self.assertEqual("'바로가기 삭제' 단계에서 제거가 중단되었습니다.\n\nAPPDATA 환경 변수가 설정되어 있지 않습니다.", text)
        self.assertEqual("someone else's file", relative.read_text())
        self.assertIsNotNone(WINE.registry_values(UNINSTALL_KEY), "the later steps did not run")

    def test_uninstall_again_when_everything_is_already_gone(self):
        # Only the two programs are left in the install folder: no shortcuts, no key.
        folder = WINE.unix(DEFAULT_INSTALL_DIR)
        folder.mkdir(parents=True)
        shutil.copy(OPTIONS.uninstaller, folder / "uninstall.exe")
        shutil.copy(Path(OPTIONS.stand_ins) / "Tavro.exe", folder / "Tavro.exe")
        status, _ = self.uninstall(DEFAULT_INSTALL_DIR)
        self.assertEqual(0, status)
        self.assertEqual([FIREWALL_DELETE], self.calls_of("netsh"))
        self.wait_until_gone(DEFAULT_INSTALL_DIR)

    def test_started_from_another_folder_that_folder_stays(self):
        cases = [("a download folder", ["uninstall.exe", "notes.txt"]),
                 ("a folder that also holds a Tavro.exe", ["uninstall.exe", "Tavro.exe", "notes.txt"])]
        for label, files in cases:
            with self.subTest(label):
                self.setUp()
                self.install_quietly()
                downloads = self.profile() + r"\Downloads"
                sources = {"uninstall.exe": Path(OPTIONS.uninstaller), "Tavro.exe": Path(OPTIONS.stand_ins) / "Tavro.exe"}
                for name in files:
                    target = WINE.unix(downloads + "\\" + name)
                    if name in sources:
                        shutil.copy(sources[name], target)
                    else:
                        target.write_text("the user's own file")
                status, _ = self.uninstall(downloads)
                self.assertEqual(0, status)
                self.assertIsNone(WINE.registry_values(UNINSTALL_KEY), "everything else is still done")
                self.assertFalse(WINE.unix(self.profile() + r"\Desktop\Tavro.lnk").exists())
                time.sleep(scaled(2.5))  # longer than the removal command's delay
                for name in files:
                    self.assertTrue(WINE.unix(downloads + "\\" + name).exists(), name)
                    WINE.unix(downloads + "\\" + name).unlink()
                self.assertTrue(WINE.unix(DEFAULT_INSTALL_DIR + r"\Tavro.exe").exists(),
                                "nor is the real install folder removed by a foreign uninstaller")


class SilentSetupTest(SetupCase):
    """/S, as deployment tools run the setup programs: nobody at the screen."""

    def silent_install(self, *switches, **extra):
        status, seen = WINE.run_watched([SETUP_DIR + r"\installer.exe", "/S", *switches], **extra)
        self.assertEqual([], seen, "no window while a silent install runs")
        return status

    def test_silent_install_shows_nothing_installs_for_all_users_and_leaves_tavro_stopped(self):
        payload = self.payload()
        # A Tavro of an earlier install is running: it is ended and not started again.
        WINE.unix(DEFAULT_INSTALL_DIR).mkdir(parents=True)
        shutil.copy(payload / "Tavro.exe", WINE.unix(DEFAULT_INSTALL_DIR + r"\Tavro.exe"))
        running = WINE.start([DEFAULT_INSTALL_DIR + r"\Tavro.exe"], TAVRO_STAND_IN_LINGER_MS="60000")
        self.wait_for_calls("Tavro.exe", 1)
        # Every user may write to the system's temporary folder: a hard link under the
        # log's name must not make the elevated installer write into the file it shares.
        victim = WINE.unix(r"C:\tavro-test\someone's file.txt")
        victim.write_text("kept")
        self.addCleanup(victim.unlink)
        WINE.unix(DEFAULT_INSTALL_LOG).hardlink_to(victim)
        try:
            self.assertEqual(0, self.silent_install())
            self.assertIsNotNone(running.wait(timeout=scaled(10)), "the running Tavro was ended")
        finally:
            if running.poll() is None:
                running.kill()

        for name in ("Tavro.exe", "uninstall.exe", "tavro_icon.ico"):
            self.assertEqual((payload / name).read_bytes(), WINE.unix(DEFAULT_INSTALL_DIR + "\\" + name).read_bytes())
        self.assert_only_shortcuts((ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK))
        self.assertEqual(self.expected_key(DEFAULT_INSTALL_DIR, (ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK)),
                         WINE.registry_values(UNINSTALL_KEY))
        app = DEFAULT_INSTALL_DIR + r"\Tavro.exe"
        self.assertEqual([FIREWALL_ADD, firewall_program_rule(app)], self.calls_of("netsh"))
        self.assertEqual([], self.calls_of("powershell"), "the shortcuts saved through the shell's link object")
        time.sleep(scaled(2))
        self.assertEqual(1, len(self.calls_of("Tavro.exe")), "Tavro not started by a silent install")
        self.assertEqual("kept", victim.read_text())
        log = WINE.log_lines(DEFAULT_INSTALL_LOG)
        self.assertIn("[Tavro 설치 완료] " + DONE_TEXT, log, "the box became a line of the log")
        self.assertEqual("설치를 마쳤습니다 (종료 코드 0).", log[-1])

    def test_failing_silent_runs_exit_non_zero_show_nothing_and_log_the_cause(self):
        log = r"C:\tavro-test\silent.log"
        cases = [
            ("a payload file missing", ["/LOG=" + log], SETUP_FAILED,
             "'프로그램 파일 복사' 단계에서 설치가 중단되었습니다."),
            ("an unknown switch", ["/Q", "/LOG=" + log], USAGE_ERROR, "알 수 없는 옵션입니다: /Q"),
            # Nowhere to write what it does: nothing is done.
            ("a log that cannot be made", [r"/LOG=C:\no-such-folder\setup.log"], LOG_UNAVAILABLE, None),
        ]
        for label, switches, code, cause in cases:
            with self.subTest(label):
                self.setUp()
                WINE.unix(log).unlink(missing_ok=True)
                payload = self.payload()
                (payload / "tavro_icon.ico").unlink()
                self.assertEqual(code, self.silent_install(*switches))
                if cause:
                    lines = WINE.log_lines(log)
                    self.assertTrue(any(cause in line for line in lines), lines)
                self.assertIsNone(WINE.registry_values(UNINSTALL_KEY))
                self.assertFalse(WINE.unix(ALL_USERS_DESKTOP_LINK).exists())
                self.assertEqual([], self.calls_of("Tavro.exe"))

    def test_silent_uninstall_removes_everything_with_the_all_users_shortcuts(self):
        self.payload()
        self.assertEqual(0, self.silent_install())
        status, seen = WINE.run_watched([DEFAULT_INSTALL_DIR + r"\uninstall.exe", "/S"])
        self.assertEqual((0, []), (status, seen))
        self.assert_only_shortcuts(())
        self.assertIsNone(WINE.registry_values(UNINSTALL_KEY))
        self.wait_until_gone(DEFAULT_INSTALL_DIR)
        self.assertEqual("제거를 마쳤습니다 (종료 코드 0).", WINE.log_lines(DEFAULT_UNINSTALL_LOG)[-1])

    def test_each_install_over_the_other_kind_leaves_one_set_of_shortcuts(self):
        self.payload()
        self.assertEqual(0, self.silent_install())
        self.assertEqual(0, self.install()[0])
        self.assert_only_shortcuts(self.own_links())
        self.wait_for_calls("Tavro.exe", 1)
        self.assertEqual(0, self.silent_install())
        self.assert_only_shortcuts((ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK))

    def test_silent_install_removes_the_shortcuts_another_account_installed_by_hand(self):
        # A user installed Tavro by hand; then the deployment tool installs it silently as
        # another account (SYSTEM), which cannot find that user's desktop by itself.
        with WINE.session_of(APOSTROPHE_USER):
            self.setUp()
            self.payload()
            self.assertEqual(0, self.install()[0])
            users_links = self.own_links()
            self.wait_for_calls("Tavro.exe", 1)
        self.assertEqual(0, self.silent_install())
        self.assertEqual([], [link for link in users_links if WINE.unix(link).exists()])
        self.assert_only_shortcuts((ALL_USERS_DESKTOP_LINK, ALL_USERS_STARTUP_LINK))

    def test_setup_programs_restrict_the_dll_search_to_the_system_folder(self):
        for program in (OPTIONS.installer, OPTIONS.uninstaller):
            with self.subTest(Path(program).name):
                imports = subprocess.run([OPTIONS.objdump, "-p", program], capture_output=True, text=True,
                                         check=True).stdout
                self.assertIn("SetDefaultDllDirectories", imports.split(), "not among the imported functions")


def main():
    global OPTIONS, WINE
    parser = argparse.ArgumentParser(description=__doc__)
    for option in ("installer", "embedded-installer", "uninstaller", "stand-ins", "icon", "work", "version", "objdump"):
        parser.add_argument("--" + option, required=True)
    OPTIONS, rest = parser.parse_known_args()
    missing = [tool for tool in ("wine", "wineboot", "wineserver", "Xvfb", "xdotool") if not shutil.which(tool)]
    if missing:
        # 77: ctest counts the test as skipped, as a plain ctest may; under scripts/test
        # the bootstrap has installed them, so one missing fails.
        print(f"not installed: {', '.join(missing)}", file=sys.stderr)
        sys.exit(1 if tools_required() else 77)
    # A time-out of the test runner ends us with SIGTERM: still end Xvfb and the wineserver.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    WINE = Wine(Path(OPTIONS.work).resolve())
    try:
        program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    finally:
        WINE.close()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
