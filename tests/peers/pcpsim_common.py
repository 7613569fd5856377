"""What the tests that talk to pcpsim share: pcpsim started on a free port
and its log read line by line; pyserial's RFC 2217 client on it, reaching
Telenet and CAPAL; a raw client that opens as RFC 2217 clients do; a
modem command answered; pcpsim's wake-ups counted; a
check that says what held.

    sim = Pcpsim(PCPSIM, "--scenario", world, lifetime=300)
    client = Client(sim.port)       # .send("AT\\r"), .wait_for("OK"), .wait_carrier(True)
    reach_capal(client)
    sim.stop()
"""
import glob
import queue
import socket
import subprocess
import sys
import threading
import time

import serial

WAIT = 30  # seconds at most for anything to happen
QUIET = 2.0  # seconds of nothing happening looked at
MOST_WAKEUPS = 3  # in QUIET; a sleep that polls on a timer wakes some 20 times


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


class Pcpsim:
    """pcpsim on 127.0.0.1 at a free port, with more arguments; it ends by
    itself after lifetime seconds."""

    def __init__(self, program, *arguments, lifetime=120, preexec_fn=None):
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--lifetime", str(lifetime), *arguments],
            stdout=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        banner = self.next_line()  # "pcpsim: serving the simulated world on 127.0.0.1:PORT ..."
        if "127.0.0.1:" not in banner:
            self.stop()
            sys.exit("pcpsim did not start: " + banner)
        self.port = int(banner.split("127.0.0.1:")[1].split()[0])
        self.url = "rfc2217://127.0.0.1:%d" % self.port

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self):
        """The next line of its log; empty when none comes in time."""
        try:
            return self.lines.get(timeout=WAIT)
        except queue.Empty:
            return ""

    def kill(self):
        """Ends it at once (SIGKILL), as a crash would."""
        self.process.kill()
        self.process.wait(timeout=WAIT)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(timeout=WAIT)
        self.reader.join(timeout=WAIT)
        self.process.stdout.close()


class Client:
    """pyserial's RFC 2217 client on pcpsim's port, at 2400 bit/s."""

    def __init__(self, port):
        self.port = serial.serial_for_url("rfc2217://127.0.0.1:%d" % port, baudrate=2400, timeout=0.1)
        self.seen = b""

    def send(self, text):
        self.port.write(text.encode("latin-1"))

    def wait_for(self, target):
        """Reads until target has come, comparing with bit 7 cleared (the
        network's replies may carry a parity bit on an 8-bit line)."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            self.seen += self.port.read(256)
            if target.encode("latin-1") in bytes(b & 0x7F for b in self.seen):
                return
        sys.exit("no %r within %d s; seen %r" % (target, WAIT, self.seen[-300:]))

    def wait_carrier(self, up):
        deadline = time.monotonic() + WAIT
        while self.port.cd != up:
            if time.monotonic() > deadline:
                sys.exit("carrier did not go %s" % ("up" if up else "down"))
            time.sleep(0.05)


def reach_capal(client):
    """Dials Telenet, wakes it and connects to CAPAL's outdial modem."""
    client.send("ATDT555-1212\r")
    client.wait_for("CONNECT 2400")
    client.wait_carrier(True)
    check(client.port.cd, "the client sees the carrier once the modem connects")
    time.sleep(1)
    client.send("@")
    time.sleep(1)
    client.send("\r")
    client.wait_for("TERMINAL=")
    client.send("D1\r")
    client.wait_for("\r\n@")
    client.send("C D/CAPAL/24,your id\r")
    client.wait_for("PASSWORD")
    client.send("enter it here\r")
    client.wait_for("CAPAL CONNECTED")


def leave_line_at_telenet(port):
    """A client that dials Telenet, wakes it up and goes away at "@" with
    DTR raised."""
    first = Client(port)
    first.send("ATDT555-1212\r")
    first.wait_for("CONNECT")
    first.wait_carrier(True)
    first.send("\r")
    first.wait_for("TERMINAL=")
    first.send("D1\r")
    first.wait_for("\r\n@")
    first.port.close()


def connect(port):
    """A client that opens as RFC 2217 clients do; what came first, or b""
    if nothing came."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    sock.sendall(b"\xff\xfb\x2c")  # WILL COM-PORT-OPTION
    try:
        return sock, sock.recv(4096)
    except socket.timeout:
        return sock, b""


def answered(port, command):
    """Whether the modem answers command (bytes) with OK on a pyserial port."""
    port.write(command)
    seen = b""
    deadline = time.monotonic() + WAIT
    while b"OK" not in seen and time.monotonic() < deadline:
        seen += port.read(64)
    return b"OK" in seen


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
