#!/usr/bin/python3
"""scripts/demo in a real terminal, as the README's first evening runs it: a
fresh demo folder (the configuration at its defaults, the world's cities and
boards, the scripts, the manual) and the simulated world inside zolt206. In
the terminal (T) F2 and "1" dial Telenet, whose "@" comes; F10, C: Enter in
the City Dialer reaches Palo Alto; Enter in its BBS Dialer dials the busy
board and then Quiet Harbor BBS, whose own script becomes chain.scr; the
terminal opens on Quiet Harbor's "What is your name?" and its login goes on
there."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Session, bin_path  # noqa: E402
from zoltfiles import SOURCE, read_directory  # noqa: E402
from zoltsteps import MENU, quiet_harbor_answers, reach_telenet_from_the_terminal  # noqa: E402

DEMO = os.path.join(SOURCE, "scripts", "demo")


class Demo(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="zolt-demo-")
        self.folder = os.path.join(self.scratch, "demo")

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_the_readme_keys_reach_quiet_harbors_login_in_the_terminal(self):
        env = {"ZOLT206_BIN_DIR": os.path.abspath(bin_path("")), "ZOLT206_DEMO_DIR": self.folder,
               "ZOLT206_SOUND": "off"}
        with Session([DEMO], cwd=self.scratch, env=env) as s:
            s.wait_for(MENU, timeout=30)
            reach_telenet_from_the_terminal(s)
            s.send_text("C")
            s.wait_for("+CAPAL          Palo Alto")  # tagged in the demo's city list
            s.send("Enter")
            quiet_harbor_answers(s)
            s.send_text("Sam")
            s.send("Enter")
            s.wait_for("Password:", timeout=30)

            for name in ("ZOLT206.DOC", "generic.scr", "QUIET.ASP", "DC.LIS", "TXDAL-1.206"):
                self.assertTrue(os.path.exists(self.path(name)), name)
            self.assertEqual(os.stat(self.path("ZOLT206.CFG")).st_mode & 0o777, 0o600)
            with open(self.path("chain.scr"), "rb") as f, open(self.path("QUIET.ASP"), "rb") as g:
                self.assertEqual(f.read(), g.read())
            with open(self.path("LastCity.ice"), "rb") as f:
                self.assertEqual(f.read(), b"CAPAL\r\n")
            boards = {e.number: (e.name, e.tagged) for e in read_directory(self.path("CAPAL-1.206")).entries}
            self.assertEqual(boards["555-0100"], ("Always Busy BBS", 1))  # busy: still queued
            self.assertEqual(boards["555-0142"], ("Quiet Harbor BBS", 0))  # reached

            s.send("F10")
            s.wait_for(MENU)
            s.send_text("E")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
