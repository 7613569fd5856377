#!/usr/bin/python3
"""A new user's first minutes in a real terminal:
- in a terminal of 80x24 the programs ask for 80x25 and say how to leave:
  q, Esc and Ctrl-C each end the program with exit status 1, "terminal too
  small (80x24; 80x25 needed)" on standard error and the terminal's modes
  as they were;
- with ZOLT206_COM1 unset, COM1 is the built-in world: T, F2 and 1 reach
  Telenet's "@"."""

import os
import shlex
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Session, bin_path, until  # noqa: E402
from evening_e2e_test import reach_telenet_from_the_terminal  # noqa: E402
from exits_e2e_test import MENU, make_configuration  # noqa: E402

ZOLT206 = os.path.abspath(bin_path("zolt206"))


def run_in_shell(folder, command):
    """command in a shell that notes the terminal's modes before and after,
    its exit status and its standard error, in files of folder."""
    return ("stty -g > stty.before; " + command + " 2> stderr.txt; echo $? > exit.code; "
            "stty -g > stty.tmp; mv stty.tmp stty.after")


def read(folder, name):
    with open(os.path.join(folder, name)) as f:
        return f.read()


def wait_shell_done(folder):
    until(lambda: os.path.exists(os.path.join(folder, "stty.after")), "the shell after the program")


class SmallTerminal(unittest.TestCase):
    def test_each_leave_key_ends_the_program_from_the_request(self):
        for key in ("q", "Escape", "C-c"):
            with self.subTest(key=key), tempfile.TemporaryDirectory(prefix="zolt-small-") as folder:
                make_configuration(folder)
                command = run_in_shell(folder, "unset ZOLT206_COM1; " + shlex.quote(ZOLT206))
                with Session.shell(command, cwd=folder, env={"ZOLT206_SOUND": "off"}, height=24) as s:
                    screen = s.wait_for("Please enlarge the terminal to 80 x 25 or more.")
                    self.assertIn("It is 80 x 24 now.", screen)
                    self.assertIn("Press q, Esc or Ctrl-C to leave the program.", screen)
                    s.send_text("T")  # not passed to the program it cannot see
                    s.send(key)
                    wait_shell_done(folder)
                self.assertEqual(read(folder, "exit.code").strip(), "1")
                self.assertEqual(read(folder, "stderr.txt"), "terminal too small (80x24; 80x25 needed)\n")
                self.assertEqual(read(folder, "stty.after"), read(folder, "stty.before"))

    def test_a_resize_to_80x25_goes_on_to_the_menu(self):
        with tempfile.TemporaryDirectory(prefix="zolt-small-") as folder:
            make_configuration(folder)
            with Session([ZOLT206], cwd=folder, env={"ZOLT206_COM1": "sim:", "ZOLT206_SOUND": "off"},
                         height=24) as s:
                s.wait_for("Please enlarge the terminal")
                s.resize(80, 25)
                s.wait_for(MENU)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)


class DefaultLine(unittest.TestCase):
    def test_com1_unset_dials_the_built_in_world(self):
        with tempfile.TemporaryDirectory(prefix="zolt-default-line-") as folder:
            make_configuration(folder)
            command = "unset ZOLT206_COM1; exec " + shlex.quote(ZOLT206)
            with Session.shell(command, cwd=folder, env={"ZOLT206_SOUND": "off"}) as s:
                s.wait_for(MENU)
                self.assertNotIn("Comm port not properly opened", s.capture())
                reach_telenet_from_the_terminal(s)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
