#!/usr/bin/python3
"""ZOLT206's first start in an empty folder, for the configuration: both
notices answered and both editors left with Esc give a 241-byte ZOLT206.CFG
(owner-only, the defaults at their offsets) and a 20-byte ZOLT206.CLR before
the port is opened and the main menu shows; the password never appears on the terminal; the menu's
U and O open the editors again and Esc comes back to the menu."""

import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session  # noqa: E402
from zoltfiles import (COLOR_CONFIG, COLOR_DEFAULTS, TEMP, USER_CONFIG, USER_DEFAULTS,  # noqa: E402
                       read_color_config, read_user_config)
from zoltsteps import MENU, PORT_NOTICE, ZOLT206  # noqa: E402

USER_TITLE = "ZOLT206 User Configuration"
COLOR_TITLE = "Window Title"


def check_user_editor(screen):
    assert "enter it here" not in screen, "the password is shown masked:\n" + screen
    password_row = next(line for line in screen.split("\n") if "2.  Password" in line)
    assert "*" * 13 in password_row, password_row
    assert "your id" in screen and "555-1212" in screen, screen


def check_files(folder):
    cfg = os.path.join(folder, "ZOLT206.CFG")
    clr = os.path.join(folder, "ZOLT206.CLR")
    assert os.path.getsize(cfg) == USER_CONFIG.size, os.path.getsize(cfg)
    assert os.path.getsize(clr) == COLOR_CONFIG.size, os.path.getsize(clr)
    assert stat.S_IMODE(os.stat(cfg).st_mode) == 0o600, oct(os.stat(cfg).st_mode)
    assert read_user_config(cfg) == USER_DEFAULTS, read_user_config(cfg)
    assert read_color_config(clr) == COLOR_DEFAULTS, read_color_config(clr)
    assert not os.path.exists(os.path.join(folder, TEMP))


def first_start(s, folder):
    s.wait_for("User configuration file does not exist, press any key to create...")
    s.send("Space")
    check_user_editor(s.wait_for("Enter number to change (ESC to quit):"))
    s.send("Escape")
    s.wait_for("Color configuration file does not exist, press any key to create...")
    s.send("Space")
    s.wait_for(COLOR_TITLE)
    s.send("Escape")
    # COM1 names no device here: the port's notice comes before the menu.
    s.wait_for(PORT_NOTICE)
    check_files(folder)
    s.send("Space")
    s.wait_for(MENU)


def editors_from_the_menu(s):
    s.send_text("U")
    check_user_editor(s.wait_for(USER_TITLE))
    s.send("Escape")
    s.wait_for(MENU)
    s.send_text("O")
    s.wait_for(COLOR_TITLE)
    s.send("Escape")
    s.wait_for(MENU)


def main():
    with tempfile.TemporaryDirectory(prefix="zolt206-config-e2e-") as folder:
        env = {"ZOLT206_COM1": os.path.join(folder, "no-such-port")}
        with Session([ZOLT206], cwd=folder, env=env) as s:
            first_start(s, folder)
            editors_from_the_menu(s)
            check_files(folder)
            s.send_text("E")
            assert s.wait_exit() == 0
    print("ok")


if __name__ == "__main__":
    main()
