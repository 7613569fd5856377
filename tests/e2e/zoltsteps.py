"""Walks through the programs' screens that several end-to-end tests take,
on a tmuxlib Session, and the programs they run.

    from zoltsteps import MENU, ZOLT206, make_configuration, first_start_editors

    make_configuration(folder)           # ZOLT206.CFG and ZOLT206.CLR of a first start
    with Session([ZOLT206], cwd=folder, env={"ZOLT206_COM1": "sim:"}) as s:
        s.wait_for(MENU)
        reach_telenet_from_the_terminal(s)   # T, F2, 1: Telenet's "@"; F10

dial_palo_alto_board(folder, port, number, name) lays out a folder with one
city and one board and dials it with zolt206 -D over pcpsim at port;
quiet_harbor_answers(s) dials CAPAL's two boards from its BBS Dialer."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
from tmuxlib import Session, bin_path  # noqa: E402
from zoltfiles import entry, write_directory  # noqa: E402

ZOLT206 = os.path.abspath(bin_path("zolt206"))
PCPSIM = os.path.abspath(bin_path("pcpsim"))
MENU = "ZOLT206 Main Menu"
PORT_NOTICE = "*** Comm port not properly opened ***"
BBS_DIALER = "BBS Dialer, City Code: CAPAL"
DIAL_TIME = 120  # seconds at most for a dialing run at the line's real pace
SERVER_LIFETIME = 600  # pcpsim ends by itself after this, even if the test does not


def first_start_editors(s):
    """A first start's two notices and editors, each editor left with Esc
    (which saves its file)."""
    s.wait_for("User configuration file does not exist, press any key to create...")
    s.send("Space")
    s.wait_for("ZOLT206 User Configuration")
    s.wait_for("Enter number to change (ESC to quit):")
    s.send("Escape")
    s.wait_for("Color configuration file does not exist, press any key to create...")
    s.send("Space")
    s.wait_for("Window Title")
    s.send("Escape")


def make_configuration(folder, program=ZOLT206):
    """ZOLT206.CFG and ZOLT206.CLR of a first start (both editors left with
    Esc), made by running the program in folder."""
    with Session([program], cwd=folder, env={"ZOLT206_COM1": "/nonexistent"}) as s:
        first_start_editors(s)
        s.wait_for(PORT_NOTICE)
        s.send("Space")
        s.wait_for(MENU)
        s.send_text("E")
        assert s.wait_exit() == 0


def reach_telenet_from_the_terminal(s):
    """T, F2 and the 1200 bit/s number: the dial answers Telenet's terminal
    prompt; its "@" comes on a line of its own; F10 goes back to the menu."""
    s.send_text("T")
    s.send("F2")
    s.wait_for("Do you want to dial the (1)200 baud or (2)400 baud # ->")
    s.send_text("1")
    s.wait_for("Dialing your local Telenet number...555-1212")
    s.wait_for("TERMINAL=", timeout=DIAL_TIME)
    s.wait_for_line("@", timeout=DIAL_TIME)
    s.send("F10")
    s.wait_for(MENU)


def quiet_harbor_answers(s, timeout=DIAL_TIME):
    """CAPAL's BBS Dialer with both boards tagged: Enter dials the busy board,
    then Quiet Harbor, whose question shows in the terminal over the whole
    screen (no dialer window, no menu)."""
    s.wait_for(BBS_DIALER + "  #1", timeout=timeout)
    for board in ("+555-0100       Always Busy BBS", "+555-0142       Quiet Harbor BBS"):
        assert board in s.capture(), s.capture()
    s.send("Enter")
    s.wait_screen(lambda screen: "What is your name?" in screen and "Dialing Display" not in screen
                  and MENU not in screen, "Quiet Harbor's question in the terminal", timeout)


def dial_palo_alto_board(folder, port, number, name):
    """Lays out a folder whose one city, CAPAL, has one tagged board, leaves the
    line at Telenet's "@", and runs zolt206 -D on it: the start-up check's City
    Dialer reaches CAPAL, its BBS Dialer the board. Returns the exit code."""
    from pcpsim_common import leave_line_at_telenet  # pyserial, needed only here
    make_configuration(folder)
    write_directory(os.path.join(folder, "CITY.LIS"), entry("CAPAL", "Palo Alto", tagged=1))
    write_directory(os.path.join(folder, "CAPAL-1.206"), entry(number, name, tagged=1))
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
