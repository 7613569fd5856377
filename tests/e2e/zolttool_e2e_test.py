#!/usr/bin/python3
"""ZoltTool in a real terminal: a directory exported to ".ICE" text and that
text imported into a new directory file, through the menu and the file-name
dialog, then Exit with code 0."""

import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path, until  # noqa: E402

RECORD = 151

# (Number, Name, Tagged, LineFormat, LastDate, LastTime, Script)
ENTRIES = [
    ("555-1234", "The Zoo BBS", 1, "8N1", "06-14", "21:05", "ZOO.SCR"),
    ("1-617-555-0000", "A name of thirty characters!!!", 0, "7E1", "Never", "None ", "None"),
]

# The text ZoltTool writes for ENTRIES, column by column.
ICE = (b"555-1234       The Zoo BBS                    8N1 06-14 21:05 ZOO.SCR     \r\n"
       b"1-617-555-0000 A name of thirty characters!!! 7E1 Never None  None        \r\n")


def text(value, capacity):
    data = value.encode("cp437")
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def entry(number, name, tagged, line_format, date, time_, script):
    record = (text(number, 14) + text(name, 30) + bytes([tagged]) + text(line_format, 3)
              + text(date, 5) + text(time_, 5) + struct.pack("<h", 2) + text(script, 12))
    return record + bytes(RECORD - len(record))


def header(sort_order):
    banner = " " * 7 + "Caught you peeking !!!!!" + " " * 37
    record = struct.pack("<HH", 206, sort_order) + text(banner, 146)
    return record + bytes(RECORD - len(record))


def fields(record):
    """The six texts of an entry record and its Tagged byte."""
    out, at = [], 0
    for capacity in (14, 30):
        out.append(record[at + 1:at + 1 + record[at]].decode("cp437"))
        at += capacity + 1
    tagged = record[at]
    at += 1
    for capacity in (3, 5, 5):
        out.append(record[at + 1:at + 1 + record[at]].decode("cp437"))
        at += capacity + 1
    at += 2
    out.append(record[at + 1:at + 1 + record[at]].decode("cp437"))
    return out, tagged


def convert(s, choice, source, destination):
    """Menu choice; each name typed in insert mode before the suggested extension."""
    s.wait_for("ZOLT Tool")
    s.send_text(choice)
    s.wait_for("Enter file names:")
    for name in (source, destination):
        s.send("IC")
        s.send_text(name)
        s.send("Enter")
    s.wait_gone("Enter file names:")


def run(folder):
    with open(os.path.join(folder, "CITY.206"), "wb") as f:
        f.write(header(0) + b"".join(entry(*e) for e in ENTRIES))
    with Session([os.path.abspath(bin_path("zolttool"))], cwd=folder) as s:
        screen = s.wait_for("Convert 2.06 directory to ASCII")
        for item in ("Convert ASCII to 2.06 directory", "E. Exit"):
            assert item in screen, screen

        convert(s, "1", "CITY", "CITY")
        with open(os.path.join(folder, "CITY.ICE"), "rb") as f:
            assert f.read() == ICE

        convert(s, "2", "CITY", "NEW")
        s.wait_for("ZOLT Tool")
        s.send_text("E")
        assert s.wait_exit() == 0

    with open(os.path.join(folder, "NEW.206"), "rb") as f:
        data = f.read()
    assert len(data) == RECORD * (1 + len(ENTRIES)), len(data)
    assert struct.unpack("<HH", data[:4]) == (206, 1), "version 206, sorted by name"
    widths = (14, 30, 3, 5, 5, 12)
    for i, e in enumerate(ENTRIES):
        got, tagged = fields(data[RECORD * (i + 1):RECORD * (i + 2)])
        want = [v.ljust(w) for v, w in zip((e[0], e[1], e[3], e[4], e[5], e[6]), widths)]
        assert got == want, (got, want)
        assert tagged == 0
    assert sorted(os.listdir(folder)) == ["CITY.206", "CITY.ICE", "NEW.206"], os.listdir(folder)


def main():
    with tempfile.TemporaryDirectory(prefix="zolttool-e2e-") as folder:
        run(folder)
    print("ok")


if __name__ == "__main__":
    main()
