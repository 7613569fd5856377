#!/usr/bin/python3
"""pcpsim --pty: a terminal program nobody here wrote (picocom) dials the
simulated world on the pseudo-terminal and reaches Telenet's "@"; then
zolt206 -C, its COM1 the same pty (no carrier there), takes the line at "@":
its City Dialer dials Palo Alto on it instead of refusing for the missing
carrier and reaches CAPAL's BBS Dialer. The outdial modem is spoken to in
Hayes mode (the Racal-Vadic mode's waits need carrier); the dialing skips
the busy board and opens the terminal on Quiet Harbor BBS's name question.
Without DTR, picocom's user leaves the call with the modem's "+++" escape,
goes back with ATO and hangs up with ATH."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session, bin_path, until  # noqa: E402
from zoltfiles import SOURCE, change_user_config, read_user_config  # noqa: E402
from zoltsteps import MENU, PCPSIM, ZOLT206, quiet_harbor_answers  # noqa: E402
from pcpsim_common import Pcpsim  # noqa: E402

DEMO_DATA = os.path.abspath(os.path.join(bin_path(".."), "tools", "zolt_demo_data"))
PICOCOM = shutil.which("picocom")
DIAL_TIME = 60
ASKS = "You are connected to something...."
GUARD_WAIT = 1.5  # the modem's escape guard time is a second


def wait_rows(s, text, count):
    """Waits until count rows of the screen are text, blanks around it aside."""
    s.wait_screen(lambda screen: sum(1 for line in screen.split("\n") if line.strip() == text) == count,
                  f"{count} rows {text!r}")


@unittest.skipUnless(PICOCOM, "picocom is not installed")
class PtyLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-pty-")
        self.link = os.path.join(self.folder, "pcp")
        self.server = Pcpsim(PCPSIM, "--pty", self.link, lifetime=150)
        self.assertIn(self.link, self.server.next_line())

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def use_hayes_mode(self):
        """The user configuration's Telenet Modem Mode set from RACAL to HAYES."""
        path = os.path.join(self.folder, "ZOLT206.CFG")
        self.assertEqual(read_user_config(path).modem_mode, "RACAL")
        change_user_config(path, modem_mode="HAYES")

    @staticmethod
    def dial_telenet(s):
        s.wait_for("Terminal ready")  # typed earlier, Enter would reach it as a line feed
        s.send_text("ATDT555-1212")
        s.send("Enter")
        s.wait_for("CONNECT", timeout=DIAL_TIME)
        s.send("Enter")
        s.wait_for("TERMINAL=", timeout=DIAL_TIME)
        s.send_text("D1")
        s.send("Enter")
        s.wait_for("@", timeout=DIAL_TIME)

    @staticmethod
    def escape(s, oks):
        """The modem's escape: "+++" between two guard times (a second each),
        answered by the modem's oks-th "OK"."""
        time.sleep(GUARD_WAIT)
        s.send_text("+++")
        wait_rows(s, "OK", oks)

    def test_picocom_reaches_telenet_and_zolt206_dash_c_dials_a_city_and_a_board(self):
        self.assertTrue(os.path.realpath(self.link).startswith("/dev/pts/"))
        with Session([PICOCOM, self.link]) as s:
            self.dial_telenet(s)
            s.send("C-a", "C-x")  # picocom's exit; the line stays at "@"
            s.wait_exit()

        subprocess.run([DEMO_DATA, self.folder], check=True)
        shutil.copytree(os.path.join(SOURCE, "data", "demo"), self.folder, dirs_exist_ok=True)
        self.use_hayes_mode()
        env = {"ZOLT206_COM1": self.link, "ZOLT206_SOUND": "off"}
        with Session([ZOLT206, "-C"], cwd=self.folder, env=env) as s:
            # The start-up check cannot tell "@" without carrier: it asks.
            until(lambda: any(t in s.capture() for t in (MENU, ASKS)), "the menu or the question", 30)
            if ASKS in s.capture():
                s.send("Space")
            s.wait_for(MENU)
            s.send_text("C")
            s.wait_for("+CAPAL          Palo Alto")
            s.send("Enter")
            # -C: no refusal for the missing carrier; the dialer dials the
            # tagged city on the pty, and Telenet's answers (its password
            # question among them) come in time for the dialer's waits.
            s.wait_for("City code: CAPAL", timeout=DIAL_TIME)
            self.assertNotIn("You are not connected to PcPursuit", s.capture())
            quiet_harbor_answers(s, DIAL_TIME)
            s.send("F10")
            s.wait_for(MENU)
            s.send_text("E")
            self.assertEqual(s.wait_exit(), 0)

    def test_picocom_escapes_to_the_modem_which_goes_back_online_or_hangs_up(self):
        """Without DTR on a pty the escape is the way to hang up."""
        with Session([PICOCOM, self.link]) as s:
            self.dial_telenet(s)
            self.escape(s, 1)
            s.send_text("ATO")
            s.send("Enter")
            wait_rows(s, "CONNECT 2400", 2)  # the dial's and ATO's
            s.send("Enter")  # Telenet has "+++" for a command line
            s.wait_for_line("?")
            self.escape(s, 2)
            s.send_text("ATH")
            s.send("Enter")
            wait_rows(s, "OK", 3)  # ATH's
            s.send_text("ATO")
            s.send("Enter")
            s.wait_for_line("NO CARRIER")  # Telenet's call is gone
            s.send("C-a", "C-x")
            s.wait_exit()


if __name__ == "__main__":
    unittest.main(verbosity=2)
