#!/usr/bin/python3
"""Today's telnet boards from a user's list: two boards on loopback, one a
small telnet server that asks for the terminal type and the window size and
says what it got, one that never answers (its queue is full, so a connect
to it hangs). pcpsim --import makes them the city TELNT; zolt206 dials it
through pcpsim: T, F2, 1, F10, C to TELNT, both boards queued. The silent
board rings until the outdial gives up with its own words, while a second
client of the same pcpsim dials Telenet and gets its "@" (the world does
not stop for the connect); the other board then answers and shows "ANSI"
and "80x25"."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from loopback import Loopback  # noqa: E402
from tmuxlib import Session  # noqa: E402
from zoltsteps import DIAL_TIME, MENU, PCPSIM, SERVER_LIFETIME, ZOLT206, make_configuration  # noqa: E402
from zoltsteps import reach_telenet_from_the_terminal  # noqa: E402
from pcpsim_common import Client, Pcpsim  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, NAWS = 24, 31


class AskingBoard:
    """A telnet board that asks each caller for its terminal type (DO
    TERMINAL-TYPE, then SEND) and window size (DO NAWS), and says what it
    got."""

    def __init__(self):
        self.server = Loopback(self._talk)
        self.port = self.server.port

    def _talk(self, conn):
        conn.sendall(bytes([IAC, DO, TTYPE, IAC, DO, NAWS]))
        ttype, size = self._answers(conn)
        conn.sendall(f"\r\nHarbor Lights sees terminal type {ttype}, window {size}\r\n".encode())
        conn.recv(100)

    @staticmethod
    def _answers(conn):
        """Reads the caller's option answers until both subnegotiations came."""
        got, ttype, size = b"", None, None
        conn.settimeout(30)
        while ttype is None or size is None:
            data = conn.recv(256)
            if not data:
                break
            got += data
            if bytes([IAC, WILL, TTYPE]) in got and bytes([IAC, SB, TTYPE, 1]) not in got:
                conn.sendall(bytes([IAC, SB, TTYPE, 1, IAC, SE]))
                got += bytes([IAC, SB, TTYPE, 1])  # asked once
            start = got.find(bytes([IAC, SB, TTYPE, 0]))
            if start >= 0 and got.find(bytes([IAC, SE]), start) > 0:
                ttype = got[start + 4:got.find(bytes([IAC, SE]), start)].decode("latin-1")
            start = got.find(bytes([IAC, SB, NAWS]))
            if start >= 0 and len(got) >= start + 9:
                w = got[start + 3] * 256 + got[start + 4]
                h = got[start + 5] * 256 + got[start + 6]
                size = f"{w}x{h}"
        return ttype, size

    def close(self):
        self.server.close()


class SilentBoard:
    """A host whose connection queue is full: a connect to it hangs, as to a
    host that never answers."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0), backlog=0)
        self.port = self.listener.getsockname()[1]
        self.filler = socket.create_connection(("127.0.0.1", self.port))

    def close(self):
        self.filler.close()
        self.listener.close()


class TodaysBoards(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-boards-")
        self.asking = AskingBoard()
        self.silent = SilentBoard()
        make_configuration(self.folder)
        with open(os.path.join(self.folder, "generic.scr"), "wb") as f:
            f.write(b"generic login script\r\n")

    def tearDown(self):
        self.asking.close()
        self.silent.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def import_the_list(self):
        with open(os.path.join(self.folder, "boards.txt"), "w") as f:
            f.write("# today's boards\n"
                    f"127.0.0.1:{self.asking.port}  Harbor Lights\n"
                    f"127.0.0.1:{self.silent.port}  A Silent Board\n")
        done = subprocess.run([PCPSIM, "--import", "boards.txt"], cwd=self.folder, capture_output=True,
                              text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertIn("2 telnet boards in the city TELNT \"Telnet Today\"", done.stdout)
        for name in ("TELNT.toml", "TELNT-1.206", "CITY.LIS"):
            self.assertTrue(os.path.exists(os.path.join(self.folder, name)), name)

    def test_a_list_of_boards_is_dialed_through_the_outdial(self):
        self.import_the_list()
        sim = Pcpsim(PCPSIM, "--scenario", os.path.join(self.folder, "TELNT.toml"), lifetime=SERVER_LIFETIME)
        log = os.path.join(self.folder, "evening.ans")
        env = {"ZOLT206_COM1": sim.url, "ZOLT206_SOUND": "off"}
        try:
            with Session([ZOLT206, "--log", log], cwd=self.folder, env=env) as s:
                s.wait_for(MENU)
                reach_telenet_from_the_terminal(s)
                s.send_text("C")
                s.wait_for("TELNT")
                s.send("Space")  # TELNT, the only city of the list, queued
                s.send("Enter")
                s.wait_for("BBS Dialer, City Code: TELNT", timeout=DIAL_TIME)
                s.wait_for("A Silent Board")
                s.send_text("T")  # both boards queued; the silent one comes first by name
                s.send("Enter")
                self.wait_until_dialed(log, b"D555-1000")
                self.another_caller_reaches_telenet(sim, log)
                s.wait_screen(lambda screen: "Harbor Lights sees terminal type" in screen,
                              "the second board's words", timeout=DIAL_TIME)
                screen = s.capture()
                self.assertIn("Harbor Lights sees terminal type ANSI, window 80x25", screen)
        finally:
            sim.stop()
        with open(log, "rb") as f:
            evening = f.read()
        failed = max(evening.find(b"FAILED CALL"), evening.find(b"NO CARRIER"))
        self.assertGreater(failed, 0, "the outdial's words for the silent board")
        self.assertLess(failed, evening.find(b"Harbor Lights sees"))

    def wait_until_dialed(self, log, command):
        """Until the outdial modem has echoed the dial command (the log has it)."""
        deadline = time.monotonic() + DIAL_TIME
        while time.monotonic() < deadline:
            with open(log, "rb") as f:
                if command in f.read():
                    return
            time.sleep(0.2)
        self.fail(f"{command!r} never dialed")

    def another_caller_reaches_telenet(self, sim, log):
        """While the silent board rings, a second client dials Telenet and
        gets its "@"; by then the outdial has not given up on the board."""
        other = Client(sim.port)
        other.send("ATDT555-1212\r")
        other.wait_for("CONNECT")
        other.send("\r")
        other.wait_for("TERMINAL=")
        other.send("D1\r")
        other.wait_for("\r\n@")
        other.port.close()
        with open(log, "rb") as f:
            so_far = f.read()
        self.assertNotIn(b"FAILED CALL", so_far)
        self.assertNotIn(b"Harbor Lights sees", so_far)


if __name__ == "__main__":
    unittest.main(verbosity=2)
