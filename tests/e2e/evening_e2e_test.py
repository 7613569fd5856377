#!/usr/bin/python3
"""The evening across two processes, in a real terminal against pcpsim over
RFC 2217. `zolt206 -D` starts on a line without carrier, at its main menu;
in its terminal (T) F2 and "1" dial the local Telenet number, answer the
terminal prompt ending in "=" and Telenet's "@" comes; F10, then the City
Dialer (C) reaches CAPAL; its BBS Dialer skips a busy board and Quiet Harbor
BBS answers; the program ends with exit code 0 and the line up. A second
`zolt206 -D` finds carrier but no "@", reads "LastCity.ice", counts down
and opens CAPAL's BBS Dialer again."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session  # noqa: E402
from zoltfiles import entry, read_directory, write_directory  # noqa: E402
from zoltsteps import (BBS_DIALER, DIAL_TIME, MENU, PCPSIM, SERVER_LIFETIME, ZOLT206,  # noqa: E402
                       make_configuration, reach_telenet_from_the_terminal)
from pcpsim_common import Pcpsim  # noqa: E402


class TwoProcessEvening(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-evening-")
        self.server = Pcpsim(PCPSIM, lifetime=SERVER_LIFETIME)
        self.env = {"ZOLT206_COM1": self.server.url, "ZOLT206_SOUND": "off"}

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_from_the_terminal_to_quiet_harbor_and_back_to_capals_bbs_dialer(self):
        make_configuration(self.folder)
        write_directory(self.path("CITY.LIS"), entry("CAPAL", "Palo Alto", tagged=1))
        # Trials as an earlier run left them: a dialing run counts from 0.
        write_directory(self.path("CAPAL-1.206"), entry("555-0100", "Always Busy BBS", tagged=1, trials=2),
                        entry("555-0142", "Quiet Harbor BBS", tagged=1, trials=2))
        with open(self.path("generic.scr"), "wb") as f:
            f.write(b"generic login script\r\n")

        with Session([ZOLT206, "-D"], cwd=self.folder, env=self.env) as s:
            s.wait_for(MENU, timeout=30)  # no carrier: no start-up check
            reach_telenet_from_the_terminal(s)
            s.send_text("C")
            s.wait_for("Palo Alto")
            s.send("Enter")
            s.wait_for(BBS_DIALER, timeout=DIAL_TIME)
            s.send("Enter")
            self.assertEqual(s.wait_exit(timeout=DIAL_TIME), 0)

        with open(self.path("LastCity.ice"), "rb") as f:
            self.assertEqual(f.read(), b"CAPAL\r\n")
        busy, harbor = read_directory(self.path("CAPAL-1.206")).entries
        # The busy board was dialed once, skipped and stays queued.
        self.assertEqual((busy.number, busy.tagged, busy.last_date, busy.trials), ("555-0100", 1, "Never", 1))
        self.assertEqual((harbor.number, harbor.tagged), ("555-0142", 0))
        self.assertNotEqual(harbor.last_date, "Never")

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
