#!/usr/bin/python3
"""ZOLT206 in a real terminal: first start in an empty folder (both
configuration notices and editors, the notice of a port that cannot be
opened), the main menu, the bar moved, Exit with
code 0 and the terminal given back as it was."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path, until  # noqa: E402

TITLE = "ZOLT206 Main Menu"


def row_of(screen, text):
    for line in screen.split("\n"):
        if text in line:
            return line
    raise AssertionError(f"{text!r} not on the screen:\n{screen}")


def highlighted(session, item):
    """Is the menu item drawn white on blue (the bar)?"""
    return "44m" in row_of(session.capture(escapes=True), item).split(item)[0][-40:]


def pass_configuration_editors(s):
    s.wait_for("User configuration file does not exist, press any key to create...")
    s.send("Space")
    s.wait_for("ZOLT206 User Configuration")
    s.send("Escape")
    s.wait_for("Color configuration file does not exist, press any key to create...")
    s.send("Space")
    s.wait_for("Window Title")
    s.send("Escape")


def pass_port_notice(s):
    """The configured COM1 does not exist: the port window, then the menu."""
    s.wait_for("*** Comm port not properly opened ***")
    s.send("Space")


def main():
    with tempfile.TemporaryDirectory(prefix="zolt206-e2e-") as folder:
        run(folder)
    print("ok")


def run(folder):
    exe = os.path.abspath(bin_path("zolt206"))
    # The terminal's settings before and after, and the program's exit code,
    # written by the shell that runs it.
    command = ("stty -g > stty.before; " + exe + "; echo $? > exit.code; "
               "stty -g > stty.tmp; mv stty.tmp stty.after")
    env = {"ZOLT206_COM1": os.path.join(folder, "no-such-port")}
    with Session.shell(command, cwd=folder, env=env) as s:
        pass_configuration_editors(s)
        pass_port_notice(s)
        screen = s.wait_for(TITLE)
        assert s.display("#{alternate_on}") == "1", "zolt206 runs on the alternate screen"
        assert "\u25ba" + TITLE + "\u25c4" in row_of(screen, TITLE), screen
        assert row_of(screen, TITLE).index("\u250c") == 23, "the menu's corner at column 24"
        for item in ("City Dialer", "BBS Dialer", "Direct Connect Dialer", "Terminal",
                     "User Configuration", "cOlor Configuration", "Exit"):
            row_of(screen, item)
        assert highlighted(s, "City Dialer")

        s.send("Down")
        until(lambda: highlighted(s, "BBS Dialer"), "the bar on BBS Dialer")
        assert not highlighted(s, "City Dialer")

        s.send_text("E")
        s.wait_gone(TITLE)
        after = os.path.join(folder, "stty.after")
        until(lambda: os.path.exists(after), "the shell after zolt206")
        with open(os.path.join(folder, "exit.code")) as f:
            assert f.read().strip() == "0", "exit code"
        with open(os.path.join(folder, "stty.before")) as a, \
                open(os.path.join(folder, "stty.after")) as b:
            before, after = a.read(), b.read()
            assert before == after, f"terminal settings restored: {before!r} {after!r}"
        assert s.display("#{alternate_on}") == "0", "left the alternate screen"
        for name, size in (("ZOLT206.CFG", 241), ("ZOLT206.CLR", 20)):
            assert os.path.getsize(os.path.join(folder, name)) == size, name


if __name__ == "__main__":
    main()
