#!/usr/bin/python3
"""A new user's first minutes in a real terminal:
- every program answers --help, -h and --version on standard output with
  exit status 0, in an empty folder that stays empty, the terminal as it
  was;
- in a terminal of 80x24 the programs ask for 80x25 and say how to leave:
  q, Esc and Ctrl-C each end the program with exit status 1, "terminal too
  small (80x24; 80x25 needed)" on standard error and the terminal given
  back as it was; a resize to 80x25 goes on to the menu;
- with ZOLT206_COM1 unset, COM1 is the built-in world: T, F2 and 1 reach
  Telenet's "@";
- a port that cannot be opened: the window's text as it was, the device's
  own reason on the last row while the window is up, and again on standard
  error at the end."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Run, Session, bin_path  # noqa: E402
from zoltsteps import MENU, PORT_NOTICE, ZOLT206, make_configuration, reach_telenet_from_the_terminal  # noqa: E402

PROGRAMS = ["zolt206", "zoltgen", "zolttool", "oldlift", "midlift", "pcpsim"]

# zolt206 with COM1 left at its default, whatever the tests' environment holds.
DEFAULT_COM1 = ["env", "-u", "ZOLT206_COM1", ZOLT206]


class HelpAndVersion(unittest.TestCase):
    def test_every_program_answers_without_taking_the_terminal(self):
        for program in PROGRAMS:
            for flag in ("--help", "-h", "--version"):
                with self.subTest(program=program, flag=flag), \
                        tempfile.TemporaryDirectory(prefix="zolt-help-") as folder:
                    with Run([os.path.abspath(bin_path(program)), flag], cwd=folder) as run:
                        ended = run.ended()
                    self.assertEqual(ended.status, 0)
                    self.assertEqual(ended.stderr, "")
                    self.assertTrue(ended.terminal_kept)
                    self.assertEqual(os.listdir(folder), [])
                    if flag == "--version":
                        self.assertRegex(ended.stdout, r"^%s \d+\.\d+\.\d+\n$" % program)
                    else:
                        self.assertTrue(ended.stdout.startswith("Usage: " + program), ended.stdout)
                        self.assertIn("\nThe manual: man %s" % program, ended.stdout)
                        self.assertEqual([l for l in ended.stdout.split("\n") if len(l) > 79], [])

    def test_zoltgen_and_zolttool_take_no_other_argument(self):
        for program in ("zoltgen", "zolttool"):
            with self.subTest(program=program), tempfile.TemporaryDirectory(prefix="zolt-help-") as folder:
                with Run([os.path.abspath(bin_path(program)), "--hlep"], cwd=folder) as run:
                    ended = run.ended()
                self.assertEqual(ended.status, 2)
                self.assertEqual(ended.stderr, f"{program}: unknown argument --hlep\nTry {program} --help.\n")
                self.assertEqual(os.listdir(folder), [])


class SmallTerminal(unittest.TestCase):
    def test_each_leave_key_ends_the_program_from_the_request(self):
        for key in ("q", "Escape", "C-c"):
            with self.subTest(key=key), tempfile.TemporaryDirectory(prefix="zolt-small-") as folder:
                make_configuration(folder)
                with Run(DEFAULT_COM1, cwd=folder, env={"ZOLT206_SOUND": "off"}, height=24,
                         ready="Please enlarge the terminal to 80 x 25 or more.") as run:
                    screen = run.session.capture()
                    self.assertIn("It is 80 x 24 now.", screen)
                    self.assertIn("Press q, Esc or Ctrl-C to leave the program.", screen)
                    run.session.send_text("T")  # not passed to the program it cannot see
                    run.session.send(key)
                    ended = run.ended()
                self.assertEqual(ended.status, 1)
                self.assertEqual(ended.stderr, "terminal too small (80x24; 80x25 needed)\n")
                self.assertTrue(ended.terminal_kept)

    def test_a_resize_to_80x25_goes_on_to_the_menu(self):
        with tempfile.TemporaryDirectory(prefix="zolt-small-") as folder:
            make_configuration(folder)
            with Session(DEFAULT_COM1, cwd=folder, env={"ZOLT206_SOUND": "off"}, height=24) as s:
                s.wait_for("Please enlarge the terminal")
                s.resize(80, 25)
                s.wait_for(MENU)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)


class DefaultLine(unittest.TestCase):
    def test_com1_unset_dials_the_built_in_world(self):
        with tempfile.TemporaryDirectory(prefix="zolt-default-line-") as folder:
            make_configuration(folder)
            with Session(DEFAULT_COM1, cwd=folder, env={"ZOLT206_SOUND": "off"}) as s:
                self.assertNotIn(PORT_NOTICE, s.wait_for(MENU))
                reach_telenet_from_the_terminal(s)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)


class PortReason(unittest.TestCase):
    def test_the_devices_reason_shows_below_the_window(self):
        reason = "COM1 (/dev/ttyZOLT): /dev/ttyZOLT: No such file or directory"
        with tempfile.TemporaryDirectory(prefix="zolt-port-reason-") as folder:
            make_configuration(folder)
            with Run([ZOLT206], cwd=folder, env={"ZOLT206_COM1": "/dev/ttyZOLT", "ZOLT206_SOUND": "off"},
                     ready=PORT_NOTICE) as run:
                s = run.session
                s.wait_for(reason)
                screen = s.capture().split("\n")
                self.assertEqual(screen[24].rstrip(), reason)
                self.assertIn(" ***               Press any key                ***", screen[13])
                self.assertEqual([row for row in screen[16:24] if row.strip()], [])
                s.send("Space")
                s.wait_for(MENU)
                self.assertNotIn(reason, s.capture())
                s.send_text("E")
                ended = run.ended()
            self.assertEqual(ended.status, 0)
            self.assertEqual(ended.stderr, reason + "\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
