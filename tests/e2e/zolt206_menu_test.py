#!/usr/bin/python3
"""ZOLT206 in a real terminal: first start in an empty folder (both
configuration notices and editors, the notice of a port that cannot be
opened), the main menu, the bar moved, Exit with
code 0 and the terminal given back as it was."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Run, until  # noqa: E402
from zoltfiles import COLOR_CONFIG, USER_CONFIG  # noqa: E402
from zoltsteps import MENU, PORT_NOTICE, ZOLT206, first_start_editors  # noqa: E402

def row_of(screen, text):
    for line in screen.split("\n"):
        if text in line:
            return line
    raise AssertionError(f"{text!r} not on the screen:\n{screen}")


def highlighted(session, item):
    """Is the menu item drawn white on blue (the bar)?"""
    return "44m" in row_of(session.capture(escapes=True), item).split(item)[0][-40:]


def main():
    with tempfile.TemporaryDirectory(prefix="zolt206-e2e-") as folder:
        run(folder)
    print("ok")


def run(folder):
    env = {"ZOLT206_COM1": os.path.join(folder, "no-such-port")}
    with Run([ZOLT206], cwd=folder, env=env) as zolt206:
        s = zolt206.session
        first_start_editors(s)
        s.wait_for(PORT_NOTICE)  # the configured COM1 does not exist
        s.send("Space")
        screen = s.wait_for(MENU)
        assert s.display("#{alternate_on}") == "1", "zolt206 runs on the alternate screen"
        assert "\u25ba" + MENU + "\u25c4" in row_of(screen, MENU), screen
        assert row_of(screen, MENU).index("\u250c") == 23, "the menu's corner at column 24"
        for item in ("City Dialer", "BBS Dialer", "Direct Connect Dialer", "Terminal",
                     "User Configuration", "cOlor Configuration", "Exit"):
            row_of(screen, item)
        assert highlighted(s, "City Dialer")

        s.send("Down")
        until(lambda: highlighted(s, "BBS Dialer"), "the bar on BBS Dialer")
        assert not highlighted(s, "City Dialer")

        s.send_text("E")
        s.wait_gone(MENU)
        ended = zolt206.ended()
        assert ended.status == 0, "exit code"
        assert ended.terminal_kept, "terminal settings restored, the alternate screen left"
        for name, size in (("ZOLT206.CFG", USER_CONFIG.size), ("ZOLT206.CLR", COLOR_CONFIG.size)):
            assert os.path.getsize(os.path.join(folder, name)) == size, name


if __name__ == "__main__":
    main()
