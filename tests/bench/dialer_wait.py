#!/usr/bin/python3
"""zolt206 in a dialer's 30-second wait: terminal mode (T), F2 and 1 dial
Telenet on a line that nothing answers (a pseudo-terminal of this
script's), and the program waits for the modem's reply. Over 20 seconds of
that wait: how often it wakes (its threads' voluntary context switches) and
the CPU it uses (schedstat), beside the goal.

Usage: dialer_wait.py BIN_DIR"""

import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmux_control import Pane  # noqa: E402
from zoltsteps import MENU, make_configuration  # noqa: E402
from at_rest import sched_cpu_seconds, wakeups  # noqa: E402

SECONDS = 20.0
DIALING = "Dialing your local Telenet number"


def wait_for(pane, text, seconds=10.0):
    deadline = time.monotonic() + seconds
    while text not in "\n".join(pane.screen()):
        if time.monotonic() > deadline:
            raise SystemExit(f"no {text!r} on the screen:\n" + "\n".join(pane.screen()))
        time.sleep(0.05)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    exe = os.path.join(os.path.abspath(sys.argv[1]), "zolt206")
    master, slave = os.openpty()
    with tempfile.TemporaryDirectory(prefix="zolt-bench-") as folder:
        make_configuration(folder, exe)
        env = {"HOME": folder, "ZOLT206_COM1": os.ttyname(slave), "ZOLT206_SOUND": "off"}
        with Pane(folder, env) as pane:
            pane.start_ms([exe])
            wait_for(pane, MENU)
            pane.send("T")
            pane.send("F2")
            wait_for(pane, "(1)200 baud or (2)400 baud")
            pane.send("1")
            wait_for(pane, DIALING)
            time.sleep(1)  # the dial command has gone out
            pid = pane.pid()
            woke0, cpu0, t0 = wakeups(pid), sched_cpu_seconds(pid), time.monotonic()
            time.sleep(SECONDS)
            woke1, cpu1, t1 = wakeups(pid), sched_cpu_seconds(pid), time.monotonic()
            if DIALING not in "\n".join(pane.screen()):
                raise SystemExit("the wait ended before the measure did:\n" + "\n".join(pane.screen()))
    os.close(master)
    os.close(slave)
    print(f"zolt206 in a dialer's 30 s wait (T, F2, 1, the reply wait), over {SECONDS:.0f} s: "
          f"{(woke1 - woke0) / (t1 - t0):.1f} wake-ups a second, {(cpu1 - cpu0) / (t1 - t0) * 100:.3f} % of a core "
          "(goal at most 1 wake-up a second)")


if __name__ == "__main__":
    main()
