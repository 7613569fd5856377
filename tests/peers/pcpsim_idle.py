#!/usr/bin/python3
"""pcpsim sleeps while nothing happens: with no client but its pty, and with
a client idle at the modem's commands, it does not wake up over two seconds
(the kernel's count of its voluntary context switches, summed over its
threads, stays put but for a wake-up or two); a command still wakes it.

Usage: pcpsim_idle.py PCPSIM
"""
import glob
import os
import sys
import tempfile
import time

import serial

from pcpsim_common import Pcpsim, answered, check

QUIET = 2.0  # seconds looked at
MOST_WAKEUPS = 3  # a sleep that polls on a timer wakes some 20 times


def wakeups(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(status) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def wakeups_while_quiet(pid):
    time.sleep(0.5)  # what was under way ends
    before = wakeups(pid)
    time.sleep(QUIET)
    return wakeups(pid) - before


def main():
    with tempfile.TemporaryDirectory() as folder:
        sim = Pcpsim(sys.argv[1], "--pty", os.path.join(folder, "line"))
        try:
            n = wakeups_while_quiet(sim.process.pid)
            check(n <= MOST_WAKEUPS, f"no client, a pty: {n} wake-ups in {QUIET} s")
            port = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
            check(answered(port, b"AT\r"), "a client's command is answered")
            n = wakeups_while_quiet(sim.process.pid)
            check(n <= MOST_WAKEUPS, f"a client idle at the modem: {n} wake-ups in {QUIET} s")
            check(answered(port, b"AT\r"), "the next command wakes it")
            port.close()
        finally:
            sim.stop()


if __name__ == "__main__":
    main()
