#!/usr/bin/python3
"""ZOLTGEN in a real terminal, from an empty folder: the configuration notice
and editor, the main menu, the program menu, the question dialog, and the
Procomm Plus script it writes; then Exit with code 0."""

import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path, until  # noqa: E402
from zoltfiles import USER_CONFIG  # noqa: E402

# The 2400 script that dials itself, from the default configuration (8N2,
# "ATDT", "555-1212", "D1"), written out by hand.
EXPECTED = [
    "; This script was produced with ZOLTGEN for use with ZOLT206",
    "; ZOLTGEN and ZOLT206: PC Pursuit dialing for your comm program",
    "; Consult ZOLT206.DOC for notes on usage",
    ";",
    "SET DATABITS 8",
    "SET PARITY NONE",
    "SET STOPBITS 2",
    "SET BAUDRATE 2400",
    "IF CONNECTED",
    "  GOTO Invoke",
    "ENDIF",
    "Repeat:",
    '  TRANSMIT "ATDT555-1212^M"',
    '  WAITFOR "CONNECT 2400"',
    "  IF NOT WAITFOR",
    '    MESSAGE "Could not connect to Local number, trying again..."',
    "    HANGUP",
    "    GOTO Repeat",
    "  ENDIF",
    "  PAUSE 3",
    '  TRANSMIT "@"',
    "  PAUSE 2",
    '  TRANSMIT "D"',
    "  PAUSE 2",
    '  TRANSMIT "^M"',
    "Ping:",
    '  WAITFOR "="',
    "  IF NOT WAITFOR",
    '    TRANSMIT "D^M"',
    "    GOTO Ping",
    "  ENDIF",
    '  TRANSMIT "D1^M"',
    "Invoke:",
    '  DOS "ZOLT206 -D"',
    '  Execute "Chain.scr"',
    "  EXIT",
]


def run(folder):
    with Session([os.path.abspath(bin_path("zoltgen"))], cwd=folder) as s:
        s.wait_for("User configuration file does not exist, press any key to create...")
        s.send("Space")
        s.wait_for("ZOLT206 User Configuration")
        s.send("Escape")
        # The editor that made the missing file saves it; then every run
        # starts with the editor once more.
        cfg = os.path.join(folder, "ZOLT206.CFG")
        until(lambda: os.path.exists(cfg), "ZOLT206.CFG")
        s.wait_for("Enter number to change (ESC to quit):")
        s.send("Escape")
        screen = s.wait_for("Generate a script")
        assert "ZOLT206 Script-Gen" in screen, screen
        s.send_text("G")
        s.wait_for("1 - Procomm+")
        s.send_text("1")
        s.wait_for("Do you want a (1)200 baud or a (2)400 baud script?")
        s.send_text("2")
        s.wait_for("What is your modem's connect message (usually CONNECT)?")
        s.send_text("CONNECT 2400")
        s.send("Enter")
        s.wait_for("or do the dialup (I)tself?")
        s.send_text("I")
        s.wait_for("The script generated will have the name ZOLT-24.ASP.")
        s.send("Enter")
        s.wait_for("5 - Telix  (3.11)")
        s.send_text("E")
        s.wait_for("Generate a script")
        s.send_text("E")
        assert s.wait_exit() == 0

    with open(os.path.join(folder, "ZOLT-24.ASP"), "rb") as f:
        assert f.read() == "".join(line + "\r\n" for line in EXPECTED).encode()
    cfg = os.path.join(folder, "ZOLT206.CFG")
    assert os.path.getsize(cfg) == USER_CONFIG.size
    assert stat.S_IMODE(os.stat(cfg).st_mode) == 0o600
    assert sorted(os.listdir(folder)) == ["ZOLT-24.ASP", "ZOLT206.CFG"], os.listdir(folder)


def main():
    with tempfile.TemporaryDirectory(prefix="zoltgen-e2e-") as folder:
        run(folder)
    print("ok")


if __name__ == "__main__":
    main()
