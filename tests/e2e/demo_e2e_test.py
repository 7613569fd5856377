#!/usr/bin/python3
"""scripts/demo in a real terminal: its demo folder (the configuration at its
defaults, the world's cities and boards, the scripts, the manual) and the
README's few keys. The line is a pcpsim line left at Telenet's "@" (what F2
in the terminal gives), taken over with -D: the start-up check opens the
City Dialer, whose Enter reaches Palo Alto; Enter in its BBS Dialer dials the busy board and then Quiet Harbor BBS,
whose own script becomes chain.scr; the next client on the line is at Quiet
Harbor's login."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session, bin_path  # noqa: E402
from dialing_e2e_test import DIAL_TIME, leave_line_at_telenet  # noqa: E402
from zolttool_e2e_test import RECORD, fields  # noqa: E402
from pcpsim_peer import Client, start  # noqa: E402

SOURCE = os.environ.get("ZOLT206_SOURCE_DIR", os.path.join(HERE, "..", ".."))
DEMO = os.path.join(SOURCE, "scripts", "demo")
PCPSIM = os.path.abspath(bin_path("pcpsim"))


def entries(path):
    with open(path, "rb") as f:
        data = f.read()
    return [fields(data[at:at + RECORD]) for at in range(RECORD, len(data), RECORD)]


class Demo(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="zolt-demo-")
        self.folder = os.path.join(self.scratch, "demo")
        self.server, self.port = start(PCPSIM, lifetime=280)

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_the_demo_folder_and_the_readme_keys_reach_quiet_harbor(self):
        leave_line_at_telenet(self.port)
        env = {"ZOLT206_BIN_DIR": os.path.abspath(bin_path("")), "ZOLT206_DEMO_DIR": self.folder,
               "ZOLT206_COM1": f"rfc2217://127.0.0.1:{self.port}", "ZOLT206_SOUND": "off"}
        with Session([DEMO, "-D"], cwd=self.scratch, env=env) as s:
            s.wait_for("+CAPAL          Palo Alto", timeout=30)  # the start-up check's City Dialer
            s.send("Enter")
            s.wait_for("BBS Dialer, City Code: CAPAL  #1", timeout=DIAL_TIME)
            self.assertIn("+555-0142       Quiet Harbor BBS", s.capture())
            s.send("Enter")
            self.assertEqual(s.wait_exit(timeout=DIAL_TIME), 0)

        for name in ("ZOLT206.DOC", "generic.scr", "QUIET.ASP", "DC.LIS", "TXDAL-1.206"):
            self.assertTrue(os.path.exists(self.path(name)), name)
        self.assertEqual(os.stat(self.path("ZOLT206.CFG")).st_mode & 0o777, 0o600)
        with open(self.path("chain.scr"), "rb") as f, open(self.path("QUIET.ASP"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        with open(self.path("LastCity.ice"), "rb") as f:
            self.assertEqual(f.read(), b"CAPAL\r\n")
        boards = {texts[0]: (texts[1], tagged) for texts, tagged in entries(self.path("CAPAL-1.206"))}
        self.assertEqual(boards["555-0100"], ("Always Busy BBS", 1))  # busy: still queued
        self.assertEqual(boards["555-0142"], ("Quiet Harbor BBS", 0))  # reached

        second = Client(self.port)
        second.wait_carrier(True)
        second.send("Sam\r")
        second.wait_for("Password: ")
        second.port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
