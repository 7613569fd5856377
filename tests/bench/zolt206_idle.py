#!/usr/bin/python3
"""zolt206 waiting in its main menu with its port open, in tmux at 80x25:
the time from its start to the first full frame of the menu (median of
three starts), the CPU it uses idle over 60 seconds and its peak memory,
each beside its goal.

Usage: zolt206_idle.py BIN_DIR"""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tmuxlib import Session  # noqa: E402

TITLE = "ZOLT206 Main Menu"
IDLE_SECONDS = 60.0
STARTS = 3


def sched_cpu_seconds(pid):
    """CPU time of all the process's threads from schedstat (nanoseconds)."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def status_kib(pid, field):
    """A field of /proc/PID/status in KiB (VmHWM: the peak resident size)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def create_configuration(exe, folder, env):
    """A first run answers both configuration notices, so that the measured
    run goes straight to the menu."""
    with Session([exe], cwd=folder, env=env) as s:
        s.wait_for("User configuration file does not exist")
        s.send("Space")
        s.wait_for("ZOLT206 User Configuration")
        s.send("Escape")
        s.wait_for("Color configuration file does not exist")
        s.send("Space")
        s.wait_for("Window Title")
        s.send("Escape")
        s.wait_for(TITLE)
        s.send_text("E")
        if s.wait_exit() != 0:
            raise SystemExit("zolt206 did not end with exit code 0")


def first_frame_ms(exe, folder, env):
    """Milliseconds from the start to the whole menu on the screen."""
    started = time.monotonic()
    with Session([exe], cwd=folder, env=env) as s:
        while TITLE not in s.capture():
            if time.monotonic() - started > 10:
                raise SystemExit("the main menu did not appear:\n" + s.capture())
        shown = time.monotonic() - started
        s.send_text("E")
        s.wait_exit()
    return shown * 1000


def idle(exe, folder, env):
    """Percent of a core idle in the menu, and the peak memory in KiB."""
    with Session([exe], cwd=folder, env=env) as s:
        s.wait_for(TITLE)
        pid = s.pid()
        time.sleep(1.0)  # let start-up work finish
        sched0, t0 = sched_cpu_seconds(pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        sched1, t1 = sched_cpu_seconds(pid), time.monotonic()
        peak = status_kib(pid, "VmHWM")
        s.send_text("E")
        s.wait_exit()
    return (sched1 - sched0) / (t1 - t0) * 100, peak


def measure(exe, folder, env):
    starts = [first_frame_ms(exe, folder, env) for _ in range(STARTS)]
    print(f"start to first full menu frame: {statistics.median(starts):.1f} ms "
          f"(median of {STARTS}; goal at most 15 ms)")
    percent, peak = idle(exe, folder, env)
    print(f"idle in the main menu over {IDLE_SECONDS:.0f} s (schedstat): {percent:.4f}% of a core "
          f"(goal 0.0000%)")
    print(f"peak memory idle in the menu (VmHWM): {peak / 1024:.1f} MB (goal at most 3 MB)")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.join(os.path.abspath(sys.argv[1]), "zolt206")
    # COM1 is a pseudo-terminal of this script's own: the port opens, no real
    # device is touched, and nothing answers on the line.
    master, slave = os.openpty()
    try:
        with tempfile.TemporaryDirectory(prefix="zolt206-bench-") as folder:
            env = {"ZOLT206_COM1": os.ttyname(slave), "ZOLT206_SOUND": "off"}
            create_configuration(exe, folder, env)
            measure(exe, folder, env)
    finally:
        os.close(slave)
        os.close(master)


if __name__ == "__main__":
    main()
