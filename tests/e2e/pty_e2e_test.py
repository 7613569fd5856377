#!/usr/bin/python3
"""pcpsim --pty: a terminal program nobody here wrote (picocom) dials the
simulated world on the pseudo-terminal and reaches Telenet's "@"; then
zolt206 -C, its COM1 the same pty (no carrier there), takes the line at "@"
and its City Dialer dials Palo Alto on it instead of refusing for the
missing carrier."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Session, bin_path, until  # noqa: E402

PCPSIM = os.path.abspath(bin_path("pcpsim"))
ZOLT206 = os.path.abspath(bin_path("zolt206"))
DEMO_DATA = os.path.abspath(os.path.join(bin_path(".."), "tools", "zolt_demo_data"))
PICOCOM = shutil.which("picocom")
DIAL_TIME = 60
MENU = "ZOLT206 Main Menu"
ASKS = "You are connected to something...."


@unittest.skipUnless(PICOCOM, "picocom is not installed")
class PtyLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-pty-")
        self.link = os.path.join(self.folder, "pcp")
        self.server = subprocess.Popen([PCPSIM, "--listen", "127.0.0.1:0", "--pty", self.link,
                                        "--lifetime", "150"], stdout=subprocess.PIPE, text=True)
        self.server.stdout.readline()
        self.assertIn(self.link, self.server.stdout.readline())

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        self.server.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_picocom_reaches_telenet_and_zolt206_dash_c_dials_a_city(self):
        self.assertTrue(os.path.realpath(self.link).startswith("/dev/pts/"))
        with Session([PICOCOM, self.link]) as s:
            s.wait_for("Terminal ready")  # typed earlier, Enter would reach it as a line feed
            s.send_text("ATDT555-1212")
            s.send("Enter")
            s.wait_for("CONNECT", timeout=DIAL_TIME)
            s.send("Enter")
            s.wait_for("TERMINAL=", timeout=DIAL_TIME)
            s.send_text("D1")
            s.send("Enter")
            s.wait_for("@", timeout=DIAL_TIME)
            s.send("C-a", "C-x")  # picocom's exit; the line stays at "@"
            s.wait_exit()

        subprocess.run([DEMO_DATA, self.folder], check=True)
        env = {"ZOLT206_COM1": self.link, "ZOLT206_SOUND": "off"}
        with Session([ZOLT206, "-C"], cwd=self.folder, env=env) as s:
            # The start-up check cannot tell "@" without carrier: it asks.
            until(lambda: any(t in s.capture() for t in (MENU, ASKS)), "the menu or the question", 30)
            if ASKS in s.capture():
                s.send("Space")
            s.wait_for(MENU)
            s.send_text("C")
            s.wait_for("Palo Alto")
            s.send("Enter")  # CAPAL is tagged
            # -C: no refusal for the missing carrier; the dialer takes the
            # first tagged city and dials it on the pty.
            s.wait_for("City code: CAPAL", timeout=DIAL_TIME)
            self.assertNotIn("You are not connected to PcPursuit", s.capture())
            s.send("Escape")  # stops dialing
            s.wait_gone("Dialing Display", timeout=DIAL_TIME)
            s.send("Escape")
            s.wait_for(MENU)
            s.send_text("E")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
