#!/usr/bin/python3
"""zolt206 in its main menu with its port open on the built-in world
(ZOLT206_COM1=sim:), and for comparison minicom and picocom on a port that
nothing answers, each in tmux at 80x25: the time from the start to the
first full screen (median of three starts), the CPU used idle over 60
seconds (schedstat: all threads, to the nanosecond) and the peak memory
(VmHWM, beside the resident and the proportional set), each beside
zolt206's goal; and how many of the functions zolt206's start-up runs the
release link has side by side (apps/zolt206.order). A program that is not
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
import startup_order  # noqa: E402

IDLE_SECONDS = 60.0
STARTS = 3


def sched_cpu_seconds(pid):
    """CPU time of all the process's threads from schedstat (nanoseconds)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def kib(pid, name, file="status"):
    """A figure in KiB of /proc/PID/status (or smaps_rollup)."""
    with open(f"/proc/{pid}/{file}") as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    raise SystemExit(f"no {name} for process {pid}")


def wakeups(pid):
    """How often the process's threads have gone to sleep and woken."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            total += sum(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches:"))
    return total


class Program:
    """One program to measure: its command line and the text its settled
    screen must show."""

    def __init__(self, name, argv, env, shows):
        self.name, self.argv, self.env, self.shows = name, argv, env, shows
        self.starts, self.idle_percent, self.memory = [], None, None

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
            self.memory = (kib(pid, "VmHWM"), kib(pid, "VmRSS"), kib(pid, "Pss", "smaps_rollup"))


def report(programs):
    """One line a measure: each program's figure, then zolt206's goal."""
    def row(title, figure, goal):
        print(f"{title}: " + "; ".join(f"{p.name} {figure(p)}" for p in programs) + f" (goal {goal})")

    row(f"start to the first full menu frame in tmux, median of {STARTS}",
        lambda p: f"{statistics.median(p.starts):.1f} ms ({', '.join(f'{s:.1f}' for s in p.starts)})",
        "at most 15 ms")
    row(f"idle in the main menu over {IDLE_SECONDS:.0f} s, schedstat",
        lambda p: f"{p.idle_percent:.4f} % of a core", "0.0000 % of a core")
    row("peak memory idle in the main menu (zolt206 on the built-in world), VmHWM",
        lambda p: f"{p.memory[0] / 1024:.2f} MB (RSS {p.memory[1] / 1024:.2f}, PSS {p.memory[2] / 1024:.2f})",
        "at most 3.0 MB")


def order_coverage(exe, folder):
    """How many of the functions the start-up runs apps/zolt206.order holds."""
    order = os.path.join(HERE, "..", "..", "apps", "zolt206.order")
    if not shutil.which("valgrind") or not os.path.exists(order):
        return
    with open(order) as f:
        listed = set(f.read().split())
    run = startup_order.functions_run(exe, folder)
    missing = [n for n in run if n not in listed]
    print(f"functions zolt206's start-up runs that apps/zolt206.order holds: {len(run) - len(missing)} of "
          f"{len(run)} (tests/bench/startup_order.py writes it anew)")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.join(os.path.abspath(sys.argv[1]), "zolt206")
    # The anchors' ports are pseudo-terminals of this script's own: they
    # open, no real device is touched, and nothing answers on the line.
    ports = [os.openpty() for _ in range(3)]
    with tempfile.TemporaryDirectory(prefix="zolt-bench-") as folder:
        env = {"HOME": folder}
        programs = [Program("zolt206", [exe], {**env, "ZOLT206_COM1": "sim:", "ZOLT206_SOUND": "off"}, MENU)]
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
        order_coverage(exe, folder)
    for master, slave in ports:
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    main()
