#!/usr/bin/python3
"""The evening's hand-off in a real terminal against pcpsim over RFC 2217:
another client (pyserial) dials Telenet and leaves the line at its "@"
prompt; `zolt206 -D` takes the line over, its start-up check finds the
"@" and opens the City Dialer, which dials CAPAL from the city list and its BBS Dialer Quiet Harbor BBS from CAPAL's
first directory; the hand-off files are written and the program ends with
exit code 0; the next client finds the line still up at the BBS's login."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from zoltfiles import read_directory  # noqa: E402
from zoltsteps import PCPSIM, SERVER_LIFETIME, dial_palo_alto_board  # noqa: E402
from pcpsim_common import Client, Pcpsim  # noqa: E402


class Evening(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-dialing-")
        self.server = Pcpsim(PCPSIM, lifetime=SERVER_LIFETIME)
        self.port = self.server.port

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_dash_d_takes_the_line_over_and_hands_it_on_at_the_bbs(self):
        self.assertEqual(dial_palo_alto_board(self.folder, self.port, "555-0142", "Quiet Harbor BBS"), 0)

        with open(self.path("LastCity.ice"), "rb") as f:
            self.assertEqual(f.read(), b"CAPAL\r\n")
        with open(self.path("chain.scr"), "rb") as f:
            self.assertEqual(f.read(), b"generic login script\r\n")
        board = read_directory(self.path("CAPAL-1.206")).entries[0]
        self.assertEqual(board.tagged, 0)
        self.assertNotEqual(board.last_date, "Never")

        second = Client(self.port)
        second.wait_carrier(True)
        second.send("Sam\r")
        second.wait_for("Password: ")  # still at Quiet Harbor's login
        second.port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
