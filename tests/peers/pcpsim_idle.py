#!/usr/bin/python3
"""pcpsim sleeps while nothing happens: with no client, with its pty and with
a client idle at the modem's commands, it does not wake up over two seconds
(the kernel's count of its voluntary context switches, summed over its
threads, stays put but for a wake-up or two); and it still wakes for what is
due: the client's command is answered.

Usage: pcpsim_idle.py PCPSIM
"""
import glob
import os
import subprocess
import sys
import tempfile
import time

import serial

WAIT = 30  # seconds at most for any one reply
QUIET = 2.0  # seconds looked at
MOST_WAKEUPS = 3  # a sleep that polls on a timer would wake some 20 times


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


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


def answer(port, command):
    port.write(command)
    seen = b""
    deadline = time.monotonic() + WAIT
    while b"OK" not in seen and time.monotonic() < deadline:
        seen += port.read(64)
    return seen


def main():
    with tempfile.TemporaryDirectory() as folder:
        process = subprocess.Popen(
            [sys.argv[1], "--listen", "127.0.0.1:0", "--pty", os.path.join(folder, "line"),
             "--lifetime", "120"], stdout=subprocess.PIPE, text=True)
        try:
            banner = process.stdout.readline()
            if "127.0.0.1:" not in banner:
                sys.exit("pcpsim did not start: " + banner)
            address = "rfc2217://127.0.0.1:%s" % banner.split("127.0.0.1:")[1].split()[0]
            n = wakeups_while_quiet(process.pid)
            check(n <= MOST_WAKEUPS, f"no client, a pty: {n} wake-ups in {QUIET} s")

            port = serial.serial_for_url(address, baudrate=2400, timeout=0.1)
            check(b"OK" in answer(port, b"AT\r"), "a client's command is answered")
            n = wakeups_while_quiet(process.pid)
            check(n <= MOST_WAKEUPS, f"a client idle at the modem: {n} wake-ups in {QUIET} s")
            check(b"OK" in answer(port, b"AT\r"), "the next command wakes it")
            port.close()
        finally:
            process.terminate()
            process.wait(timeout=WAIT)


if __name__ == "__main__":
    main()
