#!/usr/bin/env python3
"""Our receiver (`tavroctl receive`) side by side with vsftpd and pyftpdlib, on loopback,
in one run: large uploads, many small uploads, listings, and how long another session
waits for a NOOP reply while a big listing runs.

    benchmarks/ftp/run_benchmark.py [--tavroctl build/linux/tavroctl/tavroctl] [--runs 3]
                                    [--only large,small,list,noop]

Scenarios:
- large: one 1 GiB upload; ten concurrent 100 MiB uploads, each from its own 127.0.0.x
  address (every server limits connections to 3 per address); client curl (EPSV); and
  the CPU of the idle server;
- small: 1,000 uploads of 50 KB over one session, and 1,000 uploads each on a session of
  its own (connect, login, EPSV, STOR, QUIT); client Python's ftplib;
- list: LIST of a folder of 10 files and of one of 20,000 files over one session, ftplib;
- noop: a second session sends NOOP after NOOP while curl lists the 20,000 files; the
  longest wait for a reply.
Server CPU time is user + system time of the server process and its reaped children
(vsftpd serves each session in a process of its own), read from /proc. Rounds take turns
between the servers; every figure is min / median / max over the rounds. The uploaded
files go under --work (default /tmp) and are deleted after each round.
"""
import argparse
import ftplib
import io
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TICK = os.sysconf("SC_CLK_TCK")
MiB = 1024 * 1024
GiB = 1024 * MiB


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, what, deadline=10.0):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if process.poll() is not None:
            raise RuntimeError(f"{what} exited at start with status {process.returncode}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                s.recv(100)  # the greeting
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"{what} did not accept connections on port {port} within {deadline} s")


def process_times(pid):
    """(parent pid, user + system time of the process and its reaped children)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime, cutime, cstime = (int(x) for x in fields[11:15])
    return int(fields[1]), (utime + stime + cutime + cstime) / TICK


def cpu_seconds(pid):
    """CPU time of the process and all its descendants, running or reaped (vsftpd serves
    each session in processes of its own, which count only once reaped otherwise)."""
    times = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                times[int(entry)] = process_times(entry)
            except (OSError, IndexError):
                pass  # gone meanwhile
    tree, grew = {pid}, True
    while grew:
        grew = False
        for p, (parent, _) in times.items():
            if parent in tree and p not in tree:
                tree.add(p)
                grew = True
    return sum(times[p][1] for p in tree if p in times)


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


class Server:
    name = ""
    upload_dir = ""  # path in the server's tree that takes uploads

    def __init__(self, work):
        self.work = work
        self.home = os.path.join(work, self.name + "-home")
        self.port = free_port()
        self.process = None

    def start(self):
        os.makedirs(self.home, exist_ok=True)
        self.process = subprocess.Popen(self.command(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_port(self.port, self.process, self.name)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()  # by its pid: only what we started
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def stored(self, name):
        return os.path.join(self.home, self.upload_dir.strip("/"), name)

    def url(self, name):
        return f"ftp://127.0.0.1:{self.port}{self.upload_dir}/{name}"


class OurReceiver(Server):
    name = "tavro"

    def __init__(self, work, tavroctl, name="tavro"):
        self.name = name
        super().__init__(work)
        self.tavroctl = tavroctl

    def command(self):
        command = [self.tavroctl, "receive", "--folder", self.home, "--port", str(self.port), "--listen", "127.0.0.1"]
        # The benchmark's clients are the printers here: a build that has daily allowances
        # for unknown addresses is told they are known, so that it measures the transfers.
        if "--device" in subprocess.run([self.tavroctl, "receive", "--help"], capture_output=True, text=True).stdout:
            for address in sorted({"127.0.0.1", *CLIENT_ADDRESSES, *(f"127.0.0.{i + 1}" for i in range(10))}):
                command += ["--device", address]
        return command


class Vsftpd(Server):
    name = "vsftpd"
    upload_dir = "/in"

    def start(self):
        # The anonymous root must not be writable by the session user; uploads go to in/.
        os.makedirs(os.path.join(self.home, "in"), exist_ok=True)
        os.chmod(self.home, 0o755)
        os.chmod(os.path.join(self.home, "in"), 0o777)
        self.config = os.path.join(self.work, "vsftpd.conf")
        with open(self.config, "w") as f:
            f.write("\n".join([
                "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", f"listen_port={self.port}",
                "background=NO", "anonymous_enable=YES", "local_enable=NO", "write_enable=YES",
                "anon_upload_enable=YES", "anon_mkdir_write_enable=NO", "anon_other_write_enable=NO",
                "no_anon_password=YES", f"anon_root={self.home}", "anon_umask=022",
                "max_clients=10", "max_per_ip=3", "pasv_enable=YES", "port_enable=YES",
                "xferlog_enable=NO", "dirmessage_enable=NO", "seccomp_sandbox=NO",
                "secure_chroot_dir=/var/run/vsftpd/empty", "ftp_username=ftp", "",
            ]))
        super().start()

    def command(self):
        return ["vsftpd", self.config]


class Pyftpdlib(Server):
    name = "pyftpdlib"

    def command(self):
        return ["/usr/bin/python3", os.path.join(HERE, "pyftpdlib_server.py"), str(self.port), self.home]


def upload(server, source, names, sources_ips):
    """Runs one curl per name at once; returns the wall time until all are done."""
    started = time.monotonic()
    curls = [subprocess.Popen(["curl", "-sS", "--max-time", "600", "--interface", ip, "-T", source, server.url(n)],
                              stderr=subprocess.PIPE)
             for n, ip in zip(names, sources_ips)]
    failures = []
    for c in curls:
        _, err = c.communicate()
        if c.returncode != 0:
            failures.append(err.decode(errors="replace").strip())
    elapsed = time.monotonic() - started
    if failures:
        raise RuntimeError(f"{server.name}: upload failed: {failures[0]}")
    size = os.path.getsize(source)
    for n in names:
        got = os.path.getsize(server.stored(n))
        if got != size:
            raise RuntimeError(f"{server.name}: {n} arrived with {got} of {size} bytes")
        os.remove(server.stored(n))
    return elapsed


def measure(server, source, count):
    """One upload of `count` files at once: throughput and the server's CPU time."""
    names = [f"upload-{i}.pdf" for i in range(count)]
    ips = [f"127.0.0.{i + 1}" for i in range(count)]
    os.sync()  # no writeback of an earlier run left to slow this one down
    before = cpu_seconds(server.process.pid)
    wall = upload(server, source, names, ips)
    time.sleep(0.3)  # vsftpd reaps its session processes just after they end
    cpu = cpu_seconds(server.process.pid) - before
    return {"value": count * os.path.getsize(source) / MiB / wall, "cpu": cpu}


SMALL_SIZE = 50 * 1000
LIST_SIZES = (10, 20000)
# Thousands of short connections leave as many ports in TIME_WAIT for a minute: they are
# spread over addresses other than 127.0.0.1, so that programs binding there still find
# free ports meanwhile.
CLIENT_ADDRESSES = [f"127.0.0.{i}" for i in range(2, 12)]
client_turn = 0


def connect(server):
    """A logged-in ftplib session from the next client address."""
    global client_turn
    client_turn += 1
    ftp = ftplib.FTP(source_address=(CLIENT_ADDRESSES[client_turn % len(CLIENT_ADDRESSES)], 0))
    ftp.connect("127.0.0.1", server.port, timeout=30)
    ftp.login()
    return ftp


def measure_small(server, count, fresh):
    """`count` uploads of 50 KB, over one session or each on a session of its own."""
    payload = os.urandom(SMALL_SIZE)
    names = [f"small-{i:05d}.pdf" for i in range(count)]
    os.sync()
    before = cpu_seconds(server.process.pid)
    started = time.monotonic()
    ftp = None
    for n in names:
        if ftp is None:
            ftp = connect(server)
        ftp.storbinary(f"STOR {server.upload_dir}/{n}", io.BytesIO(payload))
        if fresh:
            ftp.quit()
            ftp = None
    if ftp is not None:
        ftp.quit()
    wall = time.monotonic() - started
    time.sleep(0.3)  # vsftpd reaps its session processes just after they end
    cpu = cpu_seconds(server.process.pid) - before
    for n in names:
        got = os.path.getsize(server.stored(n))
        if got != SMALL_SIZE:
            raise RuntimeError(f"{server.name}: {n} arrived with {got} of {SMALL_SIZE} bytes")
        os.remove(server.stored(n))
    return {"value": count / wall, "cpu": cpu}


def make_list_folders(server):
    for size in LIST_SIZES:
        folder = os.path.join(server.home, f"list{size}")
        os.makedirs(folder)
        for i in range(size):
            os.close(os.open(os.path.join(folder, f"scan-{i:05d}.pdf"), os.O_CREAT | os.O_WRONLY, 0o644))


def measure_list(server, size, repeats):
    """Mean time of one LIST (EPSV, LIST, the data, 226) over `repeats` listings."""
    ftp = connect(server)
    before = cpu_seconds(server.process.pid)
    started = time.monotonic()
    for _ in range(repeats):
        lines = []
        ftp.retrlines(f"LIST /list{size}", lines.append)
        if len(lines) != size:
            raise RuntimeError(f"{server.name}: LIST of {size} files gave {len(lines)} lines")
    wall = time.monotonic() - started
    cpu = cpu_seconds(server.process.pid) - before
    ftp.quit()
    return {"value": wall / repeats * 1000, "cpu": cpu / repeats * 1000}


def measure_noop(server, listings):
    """The longest NOOP round trip of one session while curl lists 20,000 files."""
    ftp = connect(server)
    worst = 0.0
    for _ in range(listings):
        lister = subprocess.Popen(["curl", "-sS", "--max-time", "60", "-o", os.devnull,
                                   f"ftp://127.0.0.1:{server.port}/list{LIST_SIZES[-1]}/"])
        while lister.poll() is None:
            sent = time.monotonic()
            ftp.voidcmd("NOOP")
            worst = max(worst, time.monotonic() - sent)
        if lister.returncode != 0:
            raise RuntimeError(f"{server.name}: curl could not list {LIST_SIZES[-1]} files")
    ftp.quit()
    return {"value": worst * 1000, "cpu": float("nan")}


def balanced_order(n, r):
    """Row r of a balanced Latin square: over n rounds (2n when n is odd) each of n
    servers comes right after each other one equally often."""
    first = [0] + [(j + 1) // 2 if j % 2 else n - j // 2 for j in range(1, n)]
    row = [(x + r) % n for x in first]
    return row[::-1] if n % 2 and (r // n) % 2 else row


def spread(rounds, key="value"):
    values = [r[key] for r in rounds]
    return min(values), statistics.median(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tavroctl", default=os.path.join(ROOT, "build", "linux", "tavroctl", "tavroctl"))
    parser.add_argument("--runs", type=int, default=6,
                        help="rounds of every measurement; 6 (8 with --before) put every server after each other one equally often")
    parser.add_argument("--work", default=tempfile.gettempdir())
    parser.add_argument("--idle-seconds", type=float, default=10)
    parser.add_argument("--small-files", type=int, default=1000)
    parser.add_argument("--only", default="large,small,list,noop", help="which scenarios, comma-separated")
    parser.add_argument("--each", action="store_true", help="print every round's figure as it comes")
    parser.add_argument("--before", help="another tavroctl (an earlier build), measured in the same rounds as tavro-before")
    args = parser.parse_args()
    if not os.access(args.tavroctl, os.X_OK):
        sys.exit(f"no tavroctl at {args.tavroctl}: build it (cmake --build build/linux --target tavroctl) or pass --tavroctl")
    only = set(args.only.split(","))

    work = tempfile.mkdtemp(prefix="tavro-ftp-bench-", dir=args.work)
    os.chmod(work, 0o755)
    servers = [OurReceiver(work, os.path.abspath(args.tavroctl)), Vsftpd(work), Pyftpdlib(work)]
    if args.before:
        servers.insert(1, OurReceiver(work, os.path.abspath(args.before), "tavro-before"))
    results = {s.name: {} for s in servers}
    extra = {s.name: {} for s in servers}

    def rounds(key, run):
        # Interleaved, so that whatever the machine does meanwhile hits every server alike.
        # What one server leaves behind (1 GiB of freed pages) the next one pays for, so
        # the order changes each round: every server follows each other one equally often.
        for s in servers:
            results[s.name][key] = []
        for r in range(args.runs):
            for s in (servers[i] for i in balanced_order(len(servers), r)):
                results[s.name][key].append(run(s))
                if args.each:
                    print(f"{key} round {r + 1}: {s.name} {results[s.name][key][-1]['value']:.2f}", flush=True)

    try:
        for server in servers:
            server.start()
            if only & {"list", "noop"}:
                make_list_folders(server)
        try:
            if "large" in only:
                # Sparse sources: reading them costs the client next to nothing.
                sources = {}
                for label, size in (("100M", 100 * MiB), ("1G", GiB)):
                    sources[label] = os.path.join(work, f"source-{label}.bin")
                    with open(sources[label], "wb") as f:
                        f.truncate(size)
                before = {s.name: cpu_seconds(s.process.pid) for s in servers}
                time.sleep(args.idle_seconds)
                for s in servers:
                    extra[s.name]["idle_cpu_ms"] = (cpu_seconds(s.process.pid) - before[s.name]) * 1000
                for s in servers:
                    upload(s, sources["100M"], ["warm.pdf"], ["127.0.0.1"])
                    extra[s.name]["rss_after_100M"] = peak_rss_mib(s.process.pid)
                rounds("single", lambda s: measure(s, sources["1G"], 1))
                for s in servers:
                    extra[s.name]["rss_after_1G"] = peak_rss_mib(s.process.pid)
                rounds("ten", lambda s: measure(s, sources["100M"], 10))
                for s in servers:
                    extra[s.name]["rss_after_ten"] = peak_rss_mib(s.process.pid)
            if "small" in only:
                rounds("small_one", lambda s: measure_small(s, args.small_files, fresh=False))
                rounds("small_fresh", lambda s: measure_small(s, args.small_files, fresh=True))
            if "list" in only:
                rounds("list10", lambda s: measure_list(s, 10, 50))
                rounds("list20000", lambda s: measure_list(s, 20000, 5))
            if "noop" in only:
                rounds("noop", lambda s: measure_noop(s, 5))
        finally:
            for s in servers:
                s.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    rows = [
        ("single", "1 GiB upload", "MiB/s", "CPU s", "higher"),
        ("ten", "10 x 100 MiB at once", "MiB/s", "CPU s", "higher"),
        ("small_one", f"{args.small_files} x 50 KB, one session", "files/s", "CPU s", "higher"),
        ("small_fresh", f"{args.small_files} x 50 KB, a session each", "files/s", "CPU s", "higher"),
        ("list10", "LIST of 10 files", "ms", "CPU ms", "lower"),
        ("list20000", "LIST of 20,000 files", "ms", "CPU ms", "lower"),
        ("noop", "longest NOOP wait during LIST 20,000", "ms", "", "lower"),
    ]
    print(f"FTP benchmark on loopback, {args.runs} rounds, min / median / max; CPU: the server's, median\n")
    for key, title, unit, cpu_unit, _ in rows:
        if key not in results["tavro"]:
            continue
        print(f"{title} ({unit})")
        for name, r in results.items():
            lo, mid, hi = spread(r[key])
            cpu = f"   {cpu_unit} {statistics.median(x['cpu'] for x in r[key]):.2f}" if cpu_unit else ""
            print(f"  {name:<12} {lo:>10.2f} {mid:>10.2f} {hi:>10.2f}{cpu}")
        print()
    if "idle_cpu_ms" in extra["tavro"]:
        print(f"idle CPU over {args.idle_seconds:.0f} s, ms; peak RSS after 100 MiB / 1 GiB / 10x, MiB")
        for name, e in extra.items():
            print(f"  {name:<12} {e['idle_cpu_ms']:>6.0f}   "
                  f"{e['rss_after_100M']:.1f} / {e['rss_after_1G']:.1f} / {e['rss_after_ten']:.1f}")
        print()
    ours = results["tavro"]
    for peer in [s.name for s in servers if s.name != "tavro"]:
        p = results[peer]
        parts = []
        for key, title, unit, cpu_unit, better in rows:
            if key not in ours:
                continue
            ratio = spread(ours[key])[1] / max(spread(p[key])[1], 1e-9)
            text = f"{title}: {ratio:.2f}x {'the speed' if better == 'higher' else 'the time'}"
            if cpu_unit:
                peer_cpu = statistics.median(x["cpu"] for x in p[key])
                if peer_cpu > 0:
                    text += f", {statistics.median(x['cpu'] for x in ours[key]) / peer_cpu:.2f}x the CPU"
            parts.append(text)
        print(f"tavro / {peer}:\n  " + "\n  ".join(parts))


if __name__ == "__main__":
    main()
