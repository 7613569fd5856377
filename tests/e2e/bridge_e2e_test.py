#!/usr/bin/python3
"""A BBS number of Palo Alto bridged to a real telnet server on loopback
(Debian's telnetd, started here as inetd would): zolt206 -D takes over a
line at Telenet's "@" on pcpsim, dials CAPAL and then the bridged number
through the outdial modem and ends with the line up; the next client on
the line logs in to the telnet board and is greeted by it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from loopback import Loopback  # noqa: E402
from zoltfiles import BRIDGED, BRIDGED_NAME, bridged_world  # noqa: E402
from zoltsteps import PCPSIM, dial_palo_alto_board  # noqa: E402
from pcpsim_common import Client, Pcpsim  # noqa: E402

TELNETD = "/usr/sbin/telnetd"
BOARD = os.path.join(HERE, "data", "telnet_bbs.sh")


class TelnetServer:
    """Listens on loopback and runs telnetd on each connection, its
    standard streams the socket (what inetd does)."""

    def __init__(self):
        self.children = []
        self.server = Loopback(lambda conn: self.children.append(
            subprocess.Popen([TELNETD, "-h", "-E", BOARD], stdin=conn, stdout=conn, stderr=conn)))
        self.port = self.server.port

    def close(self):
        self.server.close()
        for child in self.children:
            child.kill()
            child.wait()


@unittest.skipUnless(os.access(TELNETD, os.X_OK), "telnetd is not installed")
class BridgedBoard(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-bridge-")
        self.telnet = TelnetServer()
        world = bridged_world(os.path.join(self.folder, "bridged.toml"), self.telnet.port)
        self.server = Pcpsim(PCPSIM, "--scenario", world, lifetime=280)
        self.port = self.server.port

    def tearDown(self):
        self.server.stop()
        self.telnet.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_telnet_board_answers_through_the_outdial_modem(self):
        self.assertEqual(dial_palo_alto_board(self.folder, self.port, BRIDGED, BRIDGED_NAME), 0)

        second = Client(self.port)
        second.wait_carrier(True)
        second.send("Sam\r")  # its login prompt may have reached zolt206 before it ended
        second.wait_for("Welcome aboard, Sam")
        second.port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
