#!/usr/bin/python3
"""zolt206 in its main menu with its port open, and for comparison minicom
and picocom on a port of the same kind, each in tmux at 80x25: the time from
the start to the first full screen (median of three starts), the CPU used
idle over 60 seconds (schedstat: all threads, to the nanosecond) and the
peak memory (VmHWM), each beside zolt206's goal. A program that is not
installed is left out.

Usage: at_rest.py BIN_DIR"""

import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmux_control import Pane  # noqa: E402
from zoltsteps import MENU, make_configuration  # noqa: E402

IDLE_SECONDS = 60.0
STARTS = 3


def sched_cpu_seconds(pid):
    """CPU time of all the process's threads from schedstat (nanoseconds)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise SystemExit(f"no VmHWM for process {pid}")


class Program:
    """One program to measure: its command line and the text its settled
    screen must show."""

    def __init__(self, name, argv, env, shows):
        self.name, self.argv, self.env, self.shows = name, argv, env, shows
        self.starts, self.idle_percent, self.peak = [], None, None

    def start(self, pane):
        ms = pane.start_ms(self.argv)
        screen = "\n".join(pane.screen())
        if self.shows not in screen:
            raise SystemExit(f"{self.name} settled without {self.shows!r}:\n{screen}")
        return ms

    def measure_starts(self, folder):
        for _ in range(STARTS):
            with Pane(folder, self.env) as pane:
                self.starts.append(self.start(pane))

    def measure_idle(self, folder):
        with Pane(folder, self.env) as pane:
            self.start(pane)
            pid = pane.pid()
            cpu0, t0 = sched_cpu_seconds(pid), time.monotonic()
            time.sleep(IDLE_SECONDS)
            cpu1, t1 = sched_cpu_seconds(pid), time.monotonic()
            self.idle_percent = (cpu1 - cpu0) / (t1 - t0) * 100
            self.peak = peak_kib(pid)


def report(programs):
    def rows(title, figure):
        print(title)
        for p in programs:
            print(f"  {p.name:8} {figure(p)}")

    rows(f"start to the first full menu frame in tmux, median of {STARTS} (goal at most 15 ms)",
         lambda p: f"{statistics.median(p.starts):6.1f} ms   ({', '.join(f'{s:.1f}' for s in p.starts)})")
    rows(f"idle in the main menu over {IDLE_SECONDS:.0f} s, schedstat (goal 0.0000 % of a core)",
         lambda p: f"{p.idle_percent:.4f} % of a core")
    rows("peak memory idle in the menu, VmHWM (goal at most 3 MB)",
         lambda p: f"{p.peak / 1024:6.1f} MB")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.join(os.path.abspath(sys.argv[1]), "zolt206")
    # Each port is a pseudo-terminal of this script's own: it opens, no real
    # device is touched, and nothing answers on the line.
    ports = [os.openpty() for _ in range(3)]
    with tempfile.TemporaryDirectory(prefix="zolt-bench-") as folder:
        env = {"HOME": folder}
        programs = [Program("zolt206", [exe], {**env, "ZOLT206_COM1": os.ttyname(ports[0][1])}, MENU)]
        if shutil.which("minicom"):
            programs.append(Program("minicom", ["minicom", "-o", "-b", "57600", "-D", os.ttyname(ports[1][1])],
                                    env, "Welcome to minicom"))
        if shutil.which("picocom"):
            programs.append(Program("picocom", ["picocom", "--nolock", "-b", "57600", os.ttyname(ports[2][1])],
                                    env, "Terminal ready"))
        make_configuration(folder, exe)  # the measured runs go straight to the menu
        for p in programs:
            p.measure_starts(folder)
        idlers = [threading.Thread(target=p.measure_idle, args=(folder,)) for p in programs]
        for t in idlers:
            t.start()
        for t in idlers:
            t.join()
        report(programs)
    for master, slave in ports:
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    main()
