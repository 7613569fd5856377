#!/usr/bin/python3
"""The BBS Dialer in a real terminal on the built-in simulated world: the
city chooser's pick list moved with the arrow keys, a board added through the
entry editor, a second directory made and left again, and the directory
file as it is written."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session  # noqa: E402
from zoltfiles import entry, read_directory, write_directory  # noqa: E402
from zoltsteps import MENU, ZOLT206, make_configuration  # noqa: E402


def numbers(path):
    return [e.number for e in read_directory(path).entries]


def city(code, name):
    """A city-list entry as the entry editor leaves it (padded with blanks)."""
    return entry(code.ljust(14), name.ljust(30))


class BbsDialer(unittest.TestCase):
    def test_pick_a_city_add_a_board_and_make_a_directory(self):
        with tempfile.TemporaryDirectory(prefix="zolt206-e2e-") as folder:
            make_configuration(folder)
            write_directory(os.path.join(folder, "CITY.LIS"), city("CAPAL", "Palo Alto"),
                            city("NYNYO", "New York"))
            with Session([ZOLT206], cwd=folder, env={"ZOLT206_COM1": "sim:"}) as s:
                s.wait_for(MENU)
                s.send_text("B")
                s.wait_for("Use arrow keys to highlight your choice")
                s.send("Down")
                s.send("Enter")
                s.wait_for("\u25baBBS Dialer, City Code: NYNYO  #1\u25c4")
                s.send_text("a")
                s.wait_for("Edit New record")
                s.send_text("1")
                s.send("Enter")
                s.send_text("555-0199")
                s.send("Enter")
                s.send("Escape")
                s.wait_gone("Edit New record")
                s.wait_for(" 555-0199 ")
                self.assertIn(" 555-0199 ", s.row(2))
                s.send_text("M")
                s.wait_for("NYNYO  #2\u25c4")
                s.send("Left")
                s.wait_for("NYNYO  #1\u25c4")
                s.send("Escape")
                s.wait_for(MENU)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(numbers(os.path.join(folder, "NYNYO-1.206")), ["555-0199      "])
            self.assertEqual(os.path.getsize(os.path.join(folder, "NYNYO-2.206")), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
