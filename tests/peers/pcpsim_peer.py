#!/usr/bin/python3
"""pyserial's RFC 2217 client against pcpsim: dial Telenet, wake it, connect
to CAPAL, dial 555-0142 and see the BBS banner; the carrier as the client
sees it; a client going away with DTR raised leaves the line to the next;
a client dropping DTR hangs up.

Usage: pcpsim_peer.py PCPSIM
"""
import subprocess
import sys
import time

import serial

WAIT = 30  # seconds at most for any one reply


def start(pcpsim, lifetime=120):
    """pcpsim on a free port, ending by itself after lifetime seconds."""
    server = subprocess.Popen([pcpsim, "--listen", "127.0.0.1:0", "--lifetime", str(lifetime)],
                              stdout=subprocess.PIPE, text=True)
    banner = server.stdout.readline()  # "pcpsim: serving the simulated world on 127.0.0.1:PORT ..."
    if "127.0.0.1:" not in banner:
        server.kill()
        sys.exit("pcpsim did not start: " + banner)
    return server, int(banner.split("127.0.0.1:")[1].split()[0])


class Client:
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


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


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


def main():
    server, port = start(sys.argv[1])
    try:
        first = Client(port)
        check(not first.port.cd, "a fresh line has no carrier")
        reach_capal(first)
        first.send("ATDT555-0142\r")
        first.wait_for("Quiet Harbor BBS")
        first.wait_for("What is your name? ")
        check(True, "dial, wake, connect to CAPAL, dial 555-0142: the BBS banner came")
        first.port.close()  # DTR stays raised

        second = Client(port)
        second.wait_carrier(True)
        second.send("Sam\r")
        second.wait_for("Password: ")
        check(True, "a second client takes over the line left up, at the BBS's login")
        second.port.dtr = False
        second.wait_carrier(False)
        check(True, "dropping DTR hangs up")
        second.port.close()

        third = Client(port)
        time.sleep(0.5)
        check(not third.port.cd, "a line that was hung up is not handed on")
        third.send("AT\r")
        third.wait_for("OK")
        third.port.close()
    finally:
        server.terminate()
        server.wait(10)


if __name__ == "__main__":
    main()
