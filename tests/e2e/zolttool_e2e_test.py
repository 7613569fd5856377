#!/usr/bin/python3
"""ZoltTool in a real terminal: a directory exported to ".ICE" text and that
text imported into a new directory file, through the menu and the file-name
dialog, then Exit with code 0."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path  # noqa: E402
from zoltfiles import BY_NAME, RECORD, entry, read, read_directory, write_directory  # noqa: E402

# (Number, Name, Tagged, LineFormat, LastDate, LastTime, Script)
ENTRIES = [
    ("555-1234", "The Zoo BBS", 1, "8N1", "06-14", "21:05", "ZOO.SCR"),
    ("1-617-555-0000", "A name of thirty characters!!!", 0, "7E1", "Never", "None ", "None"),
]

# The text ZoltTool writes for ENTRIES, column by column.
ICE = (b"555-1234       The Zoo BBS                    8N1 06-14 21:05 ZOO.SCR     \r\n"
       b"1-617-555-0000 A name of thirty characters!!! 7E1 Never None  None        \r\n")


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
    write_directory(os.path.join(folder, "CITY.206"), *(entry(*e) for e in ENTRIES))
    with Session([os.path.abspath(bin_path("zolttool"))], cwd=folder) as s:
        screen = s.wait_for("Convert 2.06 directory to ASCII")
        for item in ("Convert ASCII to 2.06 directory", "E. Exit"):
            assert item in screen, screen

        convert(s, "1", "CITY", "CITY")
        assert read(os.path.join(folder, "CITY.ICE")) == ICE

        convert(s, "2", "CITY", "NEW")
        s.wait_for("ZOLT Tool")
        s.send_text("E")
        assert s.wait_exit() == 0

    new = os.path.join(folder, "NEW.206")
    assert os.path.getsize(new) == RECORD * (1 + len(ENTRIES)), os.path.getsize(new)
    imported = read_directory(new)
    assert (imported.version, imported.sort_order) == (206, BY_NAME), "version 206, sorted by name"
    widths = (14, 30, 3, 5, 5, 12)
    for e, got in zip(ENTRIES, imported.entries):
        texts = [got.number, got.name, got.line_format, got.last_date, got.last_time, got.script]
        want = [v.ljust(w) for v, w in zip((e[0], e[1], e[3], e[4], e[5], e[6]), widths)]
        assert texts == want, (texts, want)
        assert got.tagged == 0
    assert sorted(os.listdir(folder)) == ["CITY.206", "CITY.ICE", "NEW.206"], os.listdir(folder)


def main():
    with tempfile.TemporaryDirectory(prefix="zolttool-e2e-") as folder:
        run(folder)
    print("ok")


if __name__ == "__main__":
    main()
