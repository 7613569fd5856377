#!/usr/bin/python3
"""What one caller can cost pcpsim:
- a client that sends the modem's commands without end and never reads
  leaves pcpsim's memory bounded (its bytes are taken at its line's pace),
  while another client is served as before; after it leaves, pcpsim holds
  no more than during the flood;
- a client on the --pty line that types without end and never reads, the
  same;
- a line on which neither side sends anything for --idle-limit is dropped
  with a log line, its call hung up; a line in use stays; bad values of
  --idle-limit are refused with their range.

Usage: pcpsim_bounds.py PCPSIM
"""
import os
import subprocess
import sys
import tempfile
import time

import serial

from pcpsim_common import WAIT, Pcpsim, answered, check, connect

FLOOD_SECONDS = 5
MOST_GROWTH = 32 << 20  # bytes; unbounded, the flood took pcpsim past 150 MiB in that time


def resident(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def flood(write):
    """Commands written for FLOOD_SECONDS as fast as they are taken; how
    many bytes were."""
    taken, end, command = 0, time.monotonic() + FLOOD_SECONDS, b"AT\r" * 1365
    while time.monotonic() < end:
        try:
            taken += write(command)
        except BlockingIOError:
            time.sleep(0.01)
    return taken


def a_client_that_never_reads(program):
    sim = Pcpsim(program)
    try:
        other = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
        check(answered(other, b"AT\r"), "a client is served")
        before = resident(sim.process.pid)
        sock, _ = connect(sim.port)
        sock.setblocking(False)
        taken = flood(sock.send)
        grown = resident(sim.process.pid) - before
        check(grown < MOST_GROWTH, f"a client that never reads: {taken} bytes taken, pcpsim grew by {grown >> 10} KiB")
        check(answered(other, b"AT\r"), "the other client is served meanwhile")
        sock.close()
        time.sleep(0.5)
        check(resident(sim.process.pid) - before < MOST_GROWTH, "after it left, pcpsim holds no more")
        other.close()
    finally:
        sim.stop()


def a_pty_reader_that_never_reads(program, folder):
    link = os.path.join(folder, "line")
    sim = Pcpsim(program, "--pty", link)
    try:
        sim.next_line()  # the pty's line of the banner
        before = resident(sim.process.pid)
        fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        taken = flood(lambda data: os.write(fd, data))
        grown = resident(sim.process.pid) - before
        check(grown < MOST_GROWTH, f"a pty program that never reads: {taken} bytes taken, pcpsim grew by {grown >> 10} KiB")
        os.close(fd)
    finally:
        sim.stop()


def idle_lines_are_dropped(program):
    sim = Pcpsim(program, "--idle-limit", "2")
    try:
        idle = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
        check(answered(idle, b"AT\r"), "a client is served")
        busy = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
        for _ in range(6):  # three seconds of a command every half second
            check(answered(busy, b"AT\r"), "a client in use is answered")
            time.sleep(0.5)
        log = sim.next_line()
        check(log.startswith("pcpsim: dropped 127.0.0.1:") and log.endswith(": its line was idle for 2 s (--idle-limit)"),
              "a line idle both ways is dropped and logged: " + log)
        check(answered(busy, b"AT\r"), "the line in use stays")
        busy.close()
        idle.close()
    finally:
        sim.stop()


def refuses_bad_idle_limits(program):
    for value in ("-1", "2s"):
        run = subprocess.run([program, "--idle-limit", value], capture_output=True, text=True, timeout=WAIT)
        message = f"bad value for --idle-limit: {value} (a number from 0 to 1000000000)"
        check(run.returncode == 2 and message in run.stderr, f"--idle-limit {value}: {run.stderr.strip()}")


def main():
    refuses_bad_idle_limits(sys.argv[1])
    a_client_that_never_reads(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        a_pty_reader_that_never_reads(sys.argv[1], folder)
    idle_lines_are_dropped(sys.argv[1])


if __name__ == "__main__":
    main()
