#!/usr/bin/env python3
"""Upload throughput, server CPU time, idle CPU and memory of our receiver
(`tavroctl receive`) side by side with vsftpd and pyftpdlib, on loopback, in one run.

    benchmarks/ftp/run_benchmark.py [--tavroctl build/linux/tavroctl/tavroctl] [--runs 3]

Scenarios: one 1 GiB upload; ten concurrent 100 MiB uploads, each from its own
127.0.0.x address (every server limits connections to 3 per address). The client is
curl (passive mode, EPSV). Server CPU time is user + system time of the server process
and its reaped children (vsftpd serves each session in a process of its own), read from
/proc. The uploaded files go under --work (default /tmp) and are deleted after each run.
"""
import argparse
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


def cpu_seconds(pid):
    """User + system time of the process and its reaped children."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime, cutime, cstime = (int(x) for x in fields[11:15])
    return (utime + stime + cutime + cstime) / TICK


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

    def __init__(self, work, tavroctl):
        super().__init__(work)
        self.tavroctl = tavroctl

    def command(self):
        return [self.tavroctl, "receive", "--folder", self.home, "--port", str(self.port), "--listen", "127.0.0.1"]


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
    names = [f"upload-{i}.bin" for i in range(count)]
    ips = [f"127.0.0.{i + 1}" for i in range(count)]
    os.sync()  # no writeback of an earlier run left to slow this one down
    before = cpu_seconds(server.process.pid)
    wall = upload(server, source, names, ips)
    time.sleep(0.3)  # vsftpd reaps its session processes just after they end
    cpu = cpu_seconds(server.process.pid) - before
    return {"mib_s": count * os.path.getsize(source) / MiB / wall, "cpu": cpu}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tavroctl", default=os.path.join(ROOT, "build", "linux", "tavroctl", "tavroctl"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default=tempfile.gettempdir())
    parser.add_argument("--idle-seconds", type=float, default=10)
    args = parser.parse_args()
    if not os.access(args.tavroctl, os.X_OK):
        sys.exit(f"no tavroctl at {args.tavroctl}: build it (cmake --build build/linux --target tavroctl) or pass --tavroctl")

    work = tempfile.mkdtemp(prefix="tavro-ftp-bench-", dir=args.work)
    os.chmod(work, 0o755)
    servers = [OurReceiver(work, os.path.abspath(args.tavroctl)), Vsftpd(work), Pyftpdlib(work)]
    results = {}
    try:
        # Sparse sources: reading them costs the client next to nothing.
        sources = {}
        for label, size in (("100M", 100 * MiB), ("1G", GiB)):
            sources[label] = os.path.join(work, f"source-{label}.bin")
            with open(sources[label], "wb") as f:
                f.truncate(size)
        for server in servers:
            server.start()
        try:
            # Interleaved, so that whatever the machine does meanwhile hits every server alike.
            for s in servers:
                results[s.name] = {"single": [], "ten": []}
            before = {s.name: cpu_seconds(s.process.pid) for s in servers}
            time.sleep(args.idle_seconds)
            for s in servers:
                results[s.name]["idle_cpu_ms"] = (cpu_seconds(s.process.pid) - before[s.name]) * 1000
            for s in servers:
                upload(s, sources["100M"], ["warm.bin"], ["127.0.0.1"])
                results[s.name]["rss_after_100M"] = peak_rss_mib(s.process.pid)
            for _ in range(args.runs):
                for s in servers:
                    results[s.name]["single"].append(measure(s, sources["1G"], 1))
            for s in servers:
                results[s.name]["rss_after_1G"] = peak_rss_mib(s.process.pid)
            for _ in range(args.runs):
                for s in servers:
                    results[s.name]["ten"].append(measure(s, sources["100M"], 10))
            for s in servers:
                results[s.name]["rss_after_ten"] = peak_rss_mib(s.process.pid)
        finally:
            for s in servers:
                s.stop()
        for r in results.values():
            for key in ("single", "ten"):
                runs = r[key]
                r[key] = {"mib_s": statistics.median(x["mib_s"] for x in runs),
                          "cpu": statistics.median(x["cpu"] for x in runs)}
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"FTP upload benchmark on loopback, median of {args.runs} runs, client curl (EPSV)\n")
    print(f"{'server':<10} {'1 GiB MiB/s':>12} {'CPU s':>7} {'10x100 MiB MiB/s':>17} {'CPU s':>7} "
          f"{'idle CPU ms/' + str(int(args.idle_seconds)) + 's':>16} {'peak RSS MiB 100M/1G/10x':>26}")
    for name, r in results.items():
        print(f"{name:<10} {r['single']['mib_s']:>12.0f} {r['single']['cpu']:>7.2f} {r['ten']['mib_s']:>17.0f} "
              f"{r['ten']['cpu']:>7.2f} {r['idle_cpu_ms']:>16.0f} "
              f"{r['rss_after_100M']:>10.1f}/{r['rss_after_1G']:.1f}/{r['rss_after_ten']:.1f}")
    ours = results["tavro"]
    print()
    for peer in ("vsftpd", "pyftpdlib"):
        p = results[peer]
        print(f"tavro / {peer}: 1 GiB throughput {ours['single']['mib_s'] / p['single']['mib_s']:.2f}x, "
              f"CPU {ours['single']['cpu'] / max(p['single']['cpu'], 1e-9):.2f}x; "
              f"10 concurrent throughput {ours['ten']['mib_s'] / p['ten']['mib_s']:.2f}x, "
              f"CPU {ours['ten']['cpu'] / max(p['ten']['cpu'], 1e-9):.2f}x")


if __name__ == "__main__":
    main()
