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
from tmuxlib import Session, bin_path  # noqa: E402
from exits_e2e_test import make_configuration  # noqa: E402
from zolttool_e2e_test import entry, fields, header, RECORD  # noqa: E402
from pcpsim_peer import Client, start  # noqa: E402

ZOLT206 = os.path.abspath(bin_path("zolt206"))
PCPSIM = os.path.abspath(bin_path("pcpsim"))
DIAL_TIME = 120  # seconds at most for a dialing run in real time
SERVER_LIFETIME = 600  # pcpsim ends by itself after this, even if the test does not


def write_directory(path, *entries):
    with open(path, "wb") as f:
        f.write(header(0) + b"".join(entry(*e) for e in entries))


def leave_line_at_telenet(port):
    """A client that dials Telenet, wakes it up and goes away at "@" with
    DTR raised."""
    first = Client(port)
    first.send("ATDT555-1212\r")
    first.wait_for("CONNECT")
    first.wait_carrier(True)
    first.send("\r")
    first.wait_for("TERMINAL=")
    first.send("D1\r")
    first.wait_for("\r\n@")
    first.port.close()


def dial_palo_alto_board(folder, port, number, name):
    """Lays out a folder whose one city, CAPAL, has one tagged board, leaves the
    line at Telenet's "@", and runs zolt206 -D on it: the start-up check's City
    Dialer reaches CAPAL, its BBS Dialer the board. Returns the exit code."""
    make_configuration(folder)
    write_directory(os.path.join(folder, "CITY.LIS"),
                    ("CAPAL", "Palo Alto", 1, "8N1", "Never", "None ", "None"))
    write_directory(os.path.join(folder, "CAPAL-1.206"),
                    (number, name, 1, "8N1", "Never", "None ", "None"))
    with open(os.path.join(folder, "generic.scr"), "wb") as f:
        f.write(b"generic login script\r\n")
    leave_line_at_telenet(port)

    env = {"ZOLT206_COM1": f"rfc2217://127.0.0.1:{port}", "ZOLT206_SOUND": "off"}
    with Session([ZOLT206, "-D"], cwd=folder, env=env) as s:
        s.wait_for("Palo Alto", timeout=30)  # the start-up check's City Dialer
        s.send("Enter")
        s.wait_for(name, timeout=DIAL_TIME)  # CAPAL's BBS Dialer
        s.send("Enter")
        return s.wait_exit(timeout=DIAL_TIME)


class Evening(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-dialing-")
        self.server, self.port = start(PCPSIM, SERVER_LIFETIME)

    def tearDown(self):
        self.server.terminate()
        self.server.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_dash_d_takes_the_line_over_and_hands_it_on_at_the_bbs(self):
        self.assertEqual(dial_palo_alto_board(self.folder, self.port, "555-0142", "Quiet Harbor BBS"), 0)

        with open(self.path("LastCity.ice"), "rb") as f:
            self.assertEqual(f.read(), b"CAPAL\r\n")
        with open(self.path("chain.scr"), "rb") as f:
            self.assertEqual(f.read(), b"generic login script\r\n")
        with open(self.path("CAPAL-1.206"), "rb") as f:
            texts, tagged = fields(f.read()[RECORD:2 * RECORD])
        self.assertEqual(tagged, 0)
        self.assertNotEqual(texts[3], "Never")  # the last-connect date

        second = Client(self.port)
        second.wait_carrier(True)
        second.send("Sam\r")
        second.wait_for("Password: ")  # still at Quiet Harbor's login
        second.port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
