#!/usr/bin/python3
"""zolt206 waiting in its main menu with its port open: the CPU it uses over
10 seconds and the time from its start to the first full frame of the menu,
in tmux at 80x25.

Usage: zolt206_idle.py BIN_DIR"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tmuxlib import Session  # noqa: E402

TITLE = "ZOLT206 Main Menu"
IDLE_SECONDS = 10.0
CLK_TCK = os.sysconf("SC_CLK_TCK")


def stat_cpu_seconds(pid):
    """utime + stime of the process, in seconds (clock-tick resolution)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def sched_cpu_seconds(pid):
    """CPU time of all the process's threads from schedstat (nanoseconds), or
    None where the kernel does not keep it."""
    total = 0
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
    except OSError:
        return None
    return total / 1e9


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


def measure(exe, folder, env):
    started = time.monotonic()
    with Session([exe], cwd=folder, env=env) as s:
        while TITLE not in s.capture():
            if time.monotonic() - started > 10:
                raise SystemExit("the main menu did not appear:\n" + s.capture())
        first_frame = time.monotonic() - started
        pid = s.pid()
        time.sleep(1.0)  # let start-up work finish
        cpu0, sched0, t0 = stat_cpu_seconds(pid), sched_cpu_seconds(pid), time.monotonic()
        time.sleep(IDLE_SECONDS)
        cpu1, sched1, t1 = stat_cpu_seconds(pid), sched_cpu_seconds(pid), time.monotonic()
        s.send_text("E")
        s.wait_exit()
    wall = t1 - t0
    print(f"start to first full frame: {first_frame * 1000:.1f} ms")
    print(f"idle CPU in the main menu over {wall:.1f} s (utime+stime): "
          f"{(cpu1 - cpu0) / wall * 100:.3f}% of a core "
          f"({(cpu1 - cpu0) * 1000:.0f} ms; resolution {1000 / CLK_TCK:.0f} ms)")
    if sched0 is not None and sched1 is not None:
        print(f"idle CPU in the main menu over {wall:.1f} s (schedstat): "
              f"{(sched1 - sched0) / wall * 100:.4f}% of a core "
              f"({(sched1 - sched0) * 1000:.2f} ms); goal about 0.01%")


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
