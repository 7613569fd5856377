#!/usr/bin/python3
"""For comparison with zolt206's ANSI art over TCP: minicom and picocom, each
in tmux at 80x25, fed the same ANSI art at 57600 bit/s through a
pseudo-terminal of this script's own; the CPU each uses per MiB shown
(schedstat, all threads), median of three runs. A program that is not
installed is left out.

Usage: line_pace.py"""

import glob
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from at_rest import sched_cpu_seconds  # noqa: E402
from tmux_control import Pane  # noqa: E402

BYTES_PER_SECOND = 5760  # 57600 bit/s at ten bits a byte
SLICE = 0.05  # seconds of the line's bytes written at a time
RUNS = 3


def corpus():
    """The ANSI art Debian's ansilove ships, without XON and XOFF."""
    art = b""
    for path in sorted(glob.glob("/usr/share/doc/ansilove/**/*.[aA][nN][sS]", recursive=True)):
        with open(path, "rb") as f:
            art += f.read()
    return art.replace(b"\x11", b"").replace(b"\x13", b"")


def feed(master, art):
    """Writes art at the line's pace."""
    step = int(BYTES_PER_SECOND * SLICE)
    due = time.monotonic()
    for at in range(0, len(art), step):
        os.write(master, art[at:at + step])
        due += SLICE
        time.sleep(max(0.0, due - time.monotonic()))


def ms_per_mib(argv, shows, art, folder):
    master, slave = os.openpty()
    try:
        with Pane(folder, {"HOME": folder}) as pane:
            pane.start_ms(argv + [os.ttyname(slave)], settle=0.5)
            if shows not in "\n".join(pane.screen()):
                raise SystemExit(f"{argv[0]} did not start:\n" + "\n".join(pane.screen()))
            pid = pane.pid()
            cpu0 = sched_cpu_seconds(pid)
            feed(master, art)
            time.sleep(0.5)  # the last bytes shown
            return (sched_cpu_seconds(pid) - cpu0) * 1000 / (len(art) / (1 << 20))
    finally:
        os.close(master)
        os.close(slave)


def main():
    art = corpus()
    if not art:
        print("no ANSI art found (apt-get install ansilove): skipped")
        return
    programs = [(name, argv, shows) for name, argv, shows in (
        ("minicom", ["minicom", "-o", "-b", "57600", "-D"], "Welcome to minicom"),
        ("picocom", ["picocom", "--nolock", "-b", "57600"], "Terminal ready")) if shutil.which(name)]
    results = {}
    with tempfile.TemporaryDirectory(prefix="zolt-bench-") as folder:
        def measure(name, argv, shows):
            results[name] = [ms_per_mib(argv, shows, art, folder) for _ in range(RUNS)]
        runs = [threading.Thread(target=measure, args=p) for p in programs]
        for t in runs:
            t.start()
        for t in runs:
            t.join()
    for name, _, _ in programs:
        print(f"  {name:8} {statistics.median(results[name]):6.0f} ms CPU per MiB, median of {RUNS} "
              f"({len(art)} bytes of ANSI art through a pseudo-terminal)")


if __name__ == "__main__":
    main()
