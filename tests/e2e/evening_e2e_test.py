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
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session  # noqa: E402
from dialing_e2e_test import DIAL_TIME, PCPSIM, SERVER_LIFETIME, ZOLT206, write_directory  # noqa: E402
from exits_e2e_test import MENU, make_configuration  # noqa: E402
from zolttool_e2e_test import fields, RECORD  # noqa: E402
from pcpsim_peer import start  # noqa: E402

BBS_DIALER = "BBS Dialer, City Code: CAPAL"
TRIALS_AT = 63  # an entry record's Trials, after its Number, Name, Tagged and three short texts


def reach_telenet_from_the_terminal(s):
    """T, F2 and the 1200 bit/s number: the dial answers Telenet's terminal
    prompt; its "@" comes on a line of its own; F10 goes back to the menu."""
    s.send_text("T")
    s.send("F2")
    s.wait_for("Do you want to dial the (1)200 baud or (2)400 baud # ->")
    s.send_text("1")
    s.wait_for("Dialing your local Telenet number...555-1212")
    s.wait_for("TERMINAL=", timeout=DIAL_TIME)
    s.wait_for_line("@", timeout=DIAL_TIME)
    s.send("F10")
    s.wait_for(MENU)


def quiet_harbor_answers(s, test, timeout=DIAL_TIME):
    """CAPAL's BBS Dialer with both boards tagged: Enter dials the busy board,
    then Quiet Harbor, whose question shows in the terminal over the whole
    screen (no dialer window, no menu)."""
    s.wait_for(BBS_DIALER + "  #1", timeout=timeout)
    test.assertIn("+555-0100       Always Busy BBS", s.capture())
    test.assertIn("+555-0142       Quiet Harbor BBS", s.capture())
    s.send("Enter")
    s.wait_screen(lambda screen: "What is your name?" in screen and "Dialing Display" not in screen
                  and MENU not in screen, "Quiet Harbor's question in the terminal", timeout)


class TwoProcessEvening(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-evening-")
        self.server, self.port = start(PCPSIM, SERVER_LIFETIME)
        self.env = {"ZOLT206_COM1": f"rfc2217://127.0.0.1:{self.port}", "ZOLT206_SOUND": "off"}

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        self.server.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def entries(self, name):
        """The entries of a directory file: (texts, tagged, trials) each."""
        with open(self.path(name), "rb") as f:
            data = f.read()
        records = [data[at:at + RECORD] for at in range(RECORD, len(data), RECORD)]
        return [(*fields(r), struct.unpack_from("<h", r, TRIALS_AT)[0]) for r in records]

    def test_from_the_terminal_to_quiet_harbor_and_back_to_capals_bbs_dialer(self):
        make_configuration(self.folder)
        write_directory(self.path("CITY.LIS"), ("CAPAL", "Palo Alto", 1, "8N1", "Never", "None ", "None"))
        write_directory(self.path("CAPAL-1.206"),
                        ("555-0100", "Always Busy BBS", 1, "8N1", "Never", "None ", "None"),
                        ("555-0142", "Quiet Harbor BBS", 1, "8N1", "Never", "None ", "None"))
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
        (busy, busy_tagged, busy_trials), (harbor, harbor_tagged, _) = self.entries("CAPAL-1.206")
        # The busy board was dialed once, skipped and stays queued.
        self.assertEqual((busy[0], busy_tagged, busy[3], busy_trials), ("555-0100", 1, "Never", 1))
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
