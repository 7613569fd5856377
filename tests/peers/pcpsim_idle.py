#!/usr/bin/python3
"""pcpsim sleeps while nothing happens: with no client but its pty, with a
client idle at the modem's commands and with a call bridged to a silent
host, it does not wake up over two seconds (the kernel's count of its
voluntary context switches, summed over its threads, stays put but for a
wake-up or two); a command, or the host's answer, still wakes it.

Usage: pcpsim_idle.py PCPSIM
"""
import os
import socket
import sys
import threading
import tempfile

import serial

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from pcpsim_common import MOST_WAKEUPS, QUIET, Client, Pcpsim, answered, check, reach_capal, wakeups_while_quiet  # noqa: E402
from zoltfiles import BRIDGED, bridged_world  # noqa: E402


class SilentHost:
    """A host on loopback that greets and then only answers what it hears."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        conn, _ = self.listener.accept()
        conn.sendall(b"Harbor Lights\r\n")
        while data := conn.recv(256):
            conn.sendall(b"heard " + data)


def bridged_call(program, folder):
    host = SilentHost()
    sim = Pcpsim(program, "--scenario", bridged_world(os.path.join(folder, "bridged.toml"), host.port))
    try:
        client = Client(sim.port)
        reach_capal(client)
        client.send(f"ATDT{BRIDGED}\r")
        client.wait_for("Harbor Lights")
        n = wakeups_while_quiet(sim.process.pid)
        check(n <= MOST_WAKEUPS, f"a call bridged to a silent host: {n} wake-ups in {QUIET} s")
        client.send("x")
        client.wait_for("heard x")
        check(True, "the host's answer wakes it")
        client.port.close()
    finally:
        sim.stop()


def main():
    with tempfile.TemporaryDirectory() as folder:
        bridged_call(sys.argv[1], folder)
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
