#!/usr/bin/python3
"""pcpsim with one line: a client beyond it is told that the lines are busy
(on its connection and in pcpsim's log); a client that never says anything
is dropped after the quiet limit, and the line serves pyserial's RFC 2217
client again.

Usage: pcpsim_busy.py PCPSIM
"""
import queue
import socket
import subprocess
import sys
import threading
import time

import serial

WAIT = 30  # seconds at most for anything to happen


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


class Pcpsim:
    def __init__(self, program):
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--max-lines", "1", "--quiet-limit", "2",
             "--lifetime", "120"], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        banner = self.next_line()
        if "127.0.0.1:" not in banner:
            sys.exit("pcpsim did not start: " + banner)
        self.port = int(banner.split("127.0.0.1:")[1].split()[0])

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self):
        try:
            return self.lines.get(timeout=WAIT)
        except queue.Empty:
            return ""

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=WAIT)


def read_to_end(sock):
    data = b""
    while True:
        chunk = sock.recv(4096)
        if not chunk:
            return data
        data += chunk


def main():
    sim = Pcpsim(sys.argv[1])
    try:
        silent = sim.connect()  # takes the one line and says nothing
        time.sleep(0.5)
        refused = sim.connect()
        refused.sendall(b"\xff\xfb\x2c")  # WILL COM-PORT-OPTION, as RFC 2217 clients open
        check(b"All lines are busy; try again later.\r\n" in read_to_end(refused),
              "a client beyond --max-lines is told that the lines are busy")
        log = sim.next_line()
        check(log.startswith("pcpsim: refused 127.0.0.1:") and log.endswith(": all lines are busy (1 in use)"),
              "the refusal is logged: " + log)

        read_to_end(silent)  # the server closes it after the quiet limit
        log = sim.next_line()
        check(log.startswith("pcpsim: dropped 127.0.0.1:") and log.endswith(": it sent nothing for 2 s"),
              "a silent client is dropped and logged: " + log)

        port = serial.serial_for_url("rfc2217://127.0.0.1:%d" % sim.port, baudrate=2400, timeout=0.1)
        port.write(b"AT\r")
        seen = b""
        deadline = time.monotonic() + WAIT
        while b"OK" not in seen and time.monotonic() < deadline:
            seen += port.read(64)
        check(b"OK" in seen, "the freed line serves the next client")
        time.sleep(3)  # past the quiet limit: a client that has spoken stays
        port.write(b"AT\r")
        seen = b""
        deadline = time.monotonic() + WAIT
        while b"OK" not in seen and time.monotonic() < deadline:
            seen += port.read(64)
        check(b"OK" in seen, "a client that has spoken is kept past the quiet limit")
        port.close()
    finally:
        sim.process.terminate()
        sim.process.wait(timeout=WAIT)


if __name__ == "__main__":
    main()
