#!/usr/bin/python3
"""The BBS Dialer in a real terminal on the built-in simulated world: the
city chooser's pick list moved with the arrow keys, a board added through the
entry editor, a second directory made and left again, and the directory
file as it is written."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from exits_e2e_test import MENU, ZOLT206, make_configuration  # noqa: E402
from tmuxlib import Session  # noqa: E402

RECORD = 151


def text(value, capacity):
    """A length-prefixed text field."""
    data = value.encode("cp437")
    return bytes([len(data)]) + data.ljust(capacity, b"\0")


def entry(number, name):
    record = (text(number.ljust(14), 14) + text(name.ljust(30), 30) + b"\0" + text("8N1", 3)
              + text("Never", 5) + text("None ", 5) + struct.pack("<h", 0) + text("None", 12))
    return record.ljust(RECORD, b"\0")


def header():
    return (struct.pack("<HH", 206, 0) + text(" " * 7 + "Caught you peeking !!!!!" + " " * 37, 146))


def numbers(path):
    with open(path, "rb") as f:
        data = f.read()
    return [data[at + 1:at + 1 + data[at]].decode("cp437") for at in range(RECORD, len(data), RECORD)]


class BbsDialer(unittest.TestCase):
    def test_pick_a_city_add_a_board_and_make_a_directory(self):
        with tempfile.TemporaryDirectory(prefix="zolt206-e2e-") as folder:
            make_configuration(folder)
            with open(os.path.join(folder, "CITY.LIS"), "wb") as f:
                f.write(header() + entry("CAPAL", "Palo Alto") + entry("NYNYO", "New York"))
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
