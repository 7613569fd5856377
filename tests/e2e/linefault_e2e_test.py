#!/usr/bin/python3
"""Faults on the line with the real zolt206 in a real terminal:
- pcpsim killed while terminal mode runs, and while the City Dialer waits for
  PC Pursuit's verdict: the program goes on (the dialer with its own
  messages), ends from the menu with exit status 0, the terminal's settings
  as before, and says on standard error that the line was lost;
- the RFC 2217 server gone at start-up: the port's message, then the menu;
- a port name holding a terminal's control sequence: told on standard error
  with its controls written out;
- a flood of garbage at 38400 bit/s (terminal attacks, C1 controls, Telnet
  commands, NULs, random bytes) from an RFC 2217 server that never agrees to
  the option: nothing reaches the real terminal as a control sequence (its
  title stays, no answer to a status request comes back as typing), the text
  after the flood shows, and the program ends cleanly."""

import os
import random
import shutil
import socket
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Run, until  # noqa: E402
from zoltfiles import change_user_config, entry, read, write_directory  # noqa: E402
from zoltsteps import MENU, PCPSIM, ZOLT206, make_configuration  # noqa: E402
from pcpsim_common import Pcpsim, leave_line_at_telenet  # noqa: E402

XON, XOFF = 0x11, 0x13


def run(folder, com1, *options):
    return Run([ZOLT206, *options], cwd=folder, env={"ZOLT206_COM1": com1, "ZOLT206_SOUND": "off"})


def exit_from_menu(zolt206, timeout=10):
    """Exit from the main menu; what Run.ended() tells."""
    zolt206.session.wait_for(MENU, timeout=timeout)
    zolt206.session.send_text("E")
    return zolt206.ended()


def garbage(size, seed=206):
    """Bytes a broken line or a hostile host may send, ending in Telnet's SE
    twice (so a sub-negotiation the garbage opened is over), a colour reset,
    an XON, a clear and a last line."""
    pieces = [b"\x1b]2;PWNED\x07", b"\x1b]0;PWNED\x1b\\", b"\x1b[?1049l", b"\x1bc", b"\x1b[6n", b"\x1b[c",
              b"\x1b[?2004h", b"\x1b[2 q", b"\x9b31m", b"\x9d2;PWNED\x9c", b"\x1bP+q544e\x1b\\",
              b"\xc3\xa9\xe2\x94", b"\x00" * 5, b"\xff\xfb\x01", b"\xff\xfd\x2c", b"\xff\xff",
              b"\xff\xfa\x2c\x6b\x80\xff\xf0", b"\x1b[", b"\x1b[99;99H", b"\r\n", b"text "]
    rng = random.Random(seed)
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.3:
            out += bytes(rng.randrange(256) for _ in range(8))
        else:
            out += rng.choice(pieces)
    return bytes(out) + b"\xff\xf0\xff\xf0\x1b[0m" + bytes([XON]) + b"\x1b[2J\x1b[HTHE END"


class GarbageServer:
    """A TCP server on loopback that sends one client the garbage once the
    client has typed something, no faster than a line of the given speed
    (8N1) brings it, holding while the client's last flow-control byte is
    XOFF, and keeps what the client sends. Paced like a line, its XOFF stops
    the flood within a few bytes; unpaced, the whole flood would already wait
    in the socket when the client asks it to stop."""

    def __init__(self, data, bits_per_second):
        self.data = data
        self.bytes_per_second = bits_per_second / 10
        self.received = bytearray()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.done = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        self.listener.settimeout(30)
        client, _ = self.listener.accept()
        client.settimeout(0.01)
        sent, held, allowed, last = 0, False, 0.0, time.monotonic()
        while not self.done.is_set():
            try:
                chunk = client.recv(4096)
                if not chunk:
                    break
                self.received += chunk
                flow = [b for b in chunk if b in (XON, XOFF)]
                if flow:
                    held = flow[-1] == XOFF
            except socket.timeout:
                pass
            now = time.monotonic()
            if b"go" in self.received and not held and sent < len(self.data):
                allowed = min(allowed + (now - last) * self.bytes_per_second, 64)
                if int(allowed):
                    n = client.send(self.data[sent:sent + int(allowed)])
                    sent, allowed = sent + n, allowed - n
            last = now
        client.close()

    def close(self):
        self.done.set()
        self.listener.close()


class LineFaults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-linefault-")
        make_configuration(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def assertEndedCleanly(self, ended, told=None):
        """Exit status 0, the terminal as it was, and told on standard error
        (nothing there when told is None)."""
        self.assertEqual(ended.status, 0)
        self.assertTrue(ended.terminal_kept)
        if told is None:
            self.assertEqual(ended.stderr, "")
        else:
            self.assertIn(told, ended.stderr)

    def pcpsim(self):
        server = Pcpsim(PCPSIM, lifetime=300)
        self.addCleanup(server.stop)
        return server, server.port

    def test_pcpsim_killed_in_terminal_mode(self):
        server, port = self.pcpsim()
        address = f"rfc2217://127.0.0.1:{port}"
        with run(self.folder, address) as zolt206:
            s = zolt206.session
            s.wait_for(MENU)
            s.send_text("T")
            s.send_text("ATDT555-1212")
            s.send("Enter")
            s.wait_for("CONNECT", timeout=30)
            server.kill()
            s.send_text("anyone there?")
            s.send("Enter", "F10")
            self.assertEndedCleanly(exit_from_menu(zolt206), f"COM1 ({address}): the line was lost")

    def test_pcpsim_killed_while_the_city_dialer_waits(self):
        server, port = self.pcpsim()
        address = f"rfc2217://127.0.0.1:{port}"
        write_directory(os.path.join(self.folder, "CITY.LIS"), entry("CAPAL", "Palo Alto", tagged=1))
        cities = read(os.path.join(self.folder, "CITY.LIS"))
        leave_line_at_telenet(port)
        with run(self.folder, address, "-D") as zolt206:
            s = zolt206.session
            s.wait_for("Palo Alto", timeout=30)  # the start-up check found Telenet's "@"
            s.send("Enter")
            s.wait_for("PASSWORD", timeout=30)
            server.kill()
            s.wait_for("Could not recover, exiting dialer", timeout=60)
            s.wait_gone("Could not recover, exiting dialer")  # back in the browser
            s.send("Escape")
            self.assertEndedCleanly(exit_from_menu(zolt206, 20), f"COM1 ({address}): the line was lost")
        # No city reached: the list was not rewritten.
        self.assertEqual(read(os.path.join(self.folder, "CITY.LIS")), cities)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "LastCity.ice")))

    def test_server_gone_at_start_up(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()  # nobody listens there
        address = f"rfc2217://127.0.0.1:{port}"
        with run(self.folder, address) as zolt206:
            s = zolt206.session
            s.wait_for("*** Comm port not properly opened ***", timeout=20)
            s.send("Space")
            self.assertEndedCleanly(exit_from_menu(zolt206), f"COM1 ({address}): cannot connect to 127.0.0.1:{port}")

    def test_a_hostile_port_name_is_told_with_its_controls_visible(self):
        with run(self.folder, "/dev/zolt-none\x1b]2;PWNED\x07") as zolt206:
            s = zolt206.session
            s.wait_for("*** Comm port not properly opened ***", timeout=20)
            s.send("Space")
            ended = exit_from_menu(zolt206)
        self.assertEndedCleanly(ended, "COM1 (/dev/zolt-none\\e]2;PWNED\\x07): ")
        self.assertNotIn("\x1b", ended.stderr)
        self.assertNotIn("\x07", ended.stderr)

    def test_a_garbage_flood_never_reaches_the_real_terminal(self):
        change_user_config(os.path.join(self.folder, "ZOLT206.CFG"), baud=38400)
        server = GarbageServer(garbage(20_000), 38400)
        self.addCleanup(server.close)
        with run(self.folder, f"rfc2217://127.0.0.1:{server.port}") as zolt206:
            s = zolt206.session
            # A server that never agrees to the option is a stream whose
            # carrier is the connection: the start-up check asks what it is.
            s.wait_for("other key to enter into the main menu.", timeout=20)
            s.send("Space")
            s.wait_for(MENU)
            title = s.display("#{pane_title}")
            s.send_text("T")
            s.send_text("go")  # the flood starts
            s.wait_for("THE END", timeout=60)
            self.assertTrue(s.row(1).startswith("THE END"), s.capture())
            self.assertEqual(s.display("#{pane_title}"), title)
            self.assertTrue(s.terminal_state()["alternate"])
            s.send_text("ok")
            until(lambda: b"ok" in server.received.split(b"go", 1)[-1], "the typed text at the server")
            self.assertNotIn(b"\x1b", server.received)  # no terminal's answer came back as typing
            s.send("F10")
            self.assertEndedCleanly(exit_from_menu(zolt206))


if __name__ == "__main__":
    unittest.main(verbosity=2)
