#!/usr/bin/python3
"""ZOLT206's terminal mode in a real terminal, COM1 on a pty whose other end
the test plays: what arrives is drawn in the terminal window; F5 runs the
user's shell with the terminal in its normal settings, bytes that arrive
meanwhile are kept, and `exit` brings back the terminal screen as it was,
then those bytes, with the terminal's settings the program's again."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, until  # noqa: E402
from zoltsteps import MENU, ZOLT206, first_start_editors  # noqa: E402

PROMPT = "zolt-shell$ "


def stty(tty):
    return subprocess.run(["stty", "-g", "-F", tty], capture_output=True, text=True,
                          check=True).stdout.strip()


def main():
    with tempfile.TemporaryDirectory(prefix="zolt206-e2e-") as folder:
        master, slave = os.openpty()
        try:
            run(folder, master, os.ttyname(slave))
        finally:
            os.close(master)
            os.close(slave)
    print("ok")


def run(folder, master, port):
    env = {"ZOLT206_COM1": port, "COMSPEC": "/bin/sh", "PS1": PROMPT}
    with Session([ZOLT206], cwd=folder, env=env) as s:
        first_start_editors(s)
        s.wait_for(MENU)
        s.send_text("T")
        s.wait_gone(MENU)
        os.write(master, b"\x1b[1;33mWelcome to the far end\r\n")
        terminal_screen = s.wait_for("Welcome to the far end")
        tty = s.display("#{pane_tty}")
        program_settings = stty(tty)

        s.send("F5")
        s.wait_for(PROMPT.strip())  # capture-pane drops trailing blanks
        assert not s.terminal_state()["alternate"], "the shell runs on the normal screen"
        assert stty(tty) != program_settings, "the shell gets the terminal in its own settings"
        os.write(master, b"kept while you were out\r\n")
        s.send_text("echo shell-ran")
        s.send("Enter")
        s.wait_for("shell-ran")
        s.send_text("exit")
        s.send("Enter")

        screen = s.wait_for("kept while you were out")
        assert s.terminal_state()["alternate"], "back on the program's screen"
        rows, before = screen.split("\n"), terminal_screen.split("\n")
        assert rows[0] == before[0] and rows[2:] == before[2:], screen
        assert rows[1].startswith("kept while you were out"), screen
        until(lambda: stty(tty) == program_settings, "the program's terminal settings again")

        s.send("F10")
        s.wait_for(MENU)
        s.send_text("E")
        assert s.wait_exit() == 0


if __name__ == "__main__":
    main()
