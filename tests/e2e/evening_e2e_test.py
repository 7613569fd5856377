#!/usr/bin/python3
"""The evening across two processes, in a real terminal against pcpsim over
RFC 2217. The communications program's script (here a pyserial client)
dials Telenet and leaves the line at its "@" prompt; `zolt206 -D` finds
the prompt at start-up and opens the City Dialer, which reaches CAPAL; its
BBS Dialer skips a busy board and Quiet Harbor BBS answers; the program
ends with exit code 0 and the line up. A second `zolt206 -D` finds carrier
but no "@", reads "LastCity.ice", counts down and opens CAPAL's BBS Dialer
again."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session  # noqa: E402
from dialing_e2e_test import (DIAL_TIME, PCPSIM, SERVER_LIFETIME, ZOLT206,  # noqa: E402
                              leave_line_at_telenet, write_directory)
from exits_e2e_test import make_configuration  # noqa: E402
from zolttool_e2e_test import fields, RECORD  # noqa: E402
from pcpsim_peer import start  # noqa: E402

BBS_DIALER = "BBS Dialer, City Code: CAPAL"


class TwoProcessEvening(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-evening-")
        self.server, self.port = start(PCPSIM, SERVER_LIFETIME)
        self.env = {"ZOLT206_COM1": f"rfc2217://127.0.0.1:{self.port}", "ZOLT206_SOUND": "off"}

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def entries(self, name):
        """The entries of a directory file: (texts, tagged) each."""
        with open(self.path(name), "rb") as f:
            data = f.read()
        return [fields(data[at:at + RECORD]) for at in range(RECORD, len(data), RECORD)]

    def test_the_second_dash_d_returns_to_the_last_citys_bbs_dialer(self):
        make_configuration(self.folder)
        write_directory(self.path("CITY.LIS"), ("CAPAL", "Palo Alto", 1, "8N1", "Never", "None ", "None"))
        write_directory(self.path("CAPAL-1.206"),
                        ("555-0100", "Always Busy BBS", 1, "8N1", "Never", "None ", "None"),
                        ("555-0142", "Quiet Harbor BBS", 1, "8N1", "Never", "None ", "None"))
        with open(self.path("generic.scr"), "wb") as f:
            f.write(b"generic login script\r\n")
        leave_line_at_telenet(self.port)

        with Session([ZOLT206, "-D"], cwd=self.folder, env=self.env) as s:
            s.wait_for("Palo Alto", timeout=30)  # the City Dialer, before any menu
            self.assertNotIn("ZOLT206 Main Menu", s.capture())
            s.send("Enter")
            s.wait_for(BBS_DIALER, timeout=DIAL_TIME)
            s.send("Enter")
            self.assertEqual(s.wait_exit(timeout=DIAL_TIME), 0)

        with open(self.path("LastCity.ice"), "rb") as f:
            self.assertEqual(f.read(), b"CAPAL\r\n")
        (busy, busy_tagged), (harbor, harbor_tagged) = self.entries("CAPAL-1.206")
        self.assertEqual((busy[0], busy_tagged, busy[3]), ("555-0100", 1, "Never"))  # skipped
        self.assertEqual((harbor[0], harbor_tagged), ("555-0142", 0))
        self.assertNotEqual(harbor[3], "Never")  # the last-connect date

        with Session([ZOLT206, "-D"], cwd=self.folder, env=self.env) as s:
            s.wait_for("Returning to BBS dialer for city CAPAL in 5 seconds", timeout=30)
            s.wait_for(BBS_DIALER, timeout=30)
            s.wait_for("Always Busy BBS")
            self.assertNotIn("ZOLT206 Main Menu", s.capture())
            s.send("Escape")
            s.wait_for("ZOLT206 Main Menu")
            s.send_text("E")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
