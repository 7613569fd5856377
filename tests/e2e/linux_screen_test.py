"""The Linux platform on a real terminal (tmux): the CP437 frame, colours,
keys, a small terminal, and the terminal given back on every way out."""

import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, test_bin_path  # noqa: E402

BOXAPP = test_bin_path("linux_boxapp")
TOP = "╔═════════► BOXAPP ◄═════════╗"
BOTTOM = "╚════════════════════════════╝"


class BoxOnTheScreen(unittest.TestCase):
    def test_frame_glyphs_colours_and_keys(self):
        with Session([BOXAPP]) as s:
            self.assertEqual(s.size(), (80, 25))
            s.wait_for("Press a key")
            self.assertEqual(s.row(5), " " * 19 + TOP)
            self.assertEqual(s.row(7), " " * 19 + "║ ░▒▓█ Press a key           ║")
            self.assertEqual(s.row(10), " " * 19 + BOTTOM)
            coloured = s.capture(escapes=True)
            self.assertIn("\x1b[93m\x1b[44m╔", coloured)  # yellow on blue
            keys = [(["F1"], "013B"), (["F10"], "0144"), (["Up"], "0148"),
                    (["NPage"], "0151"), (["Home"], "0147"), (["DC"], "0153"),
                    (["Escape"], "001B"), (["Enter"], "000D"), (["BSpace"], "0008"),
                    (["M-x"], "012D")]
            for key, code in keys:
                s.send(*key)
                s.wait_for("Key " + code)
            s.send_text("é")
            s.wait_for("Key 0082")
            s.send_text("q")
            self.assertEqual(s.wait_exit(), 0)

    def test_small_terminal_asks_to_be_enlarged(self):
        with Session([BOXAPP]) as s:
            s.wait_for("Press a key")
            s.resize(60, 20)
            screen = s.wait_for("Please enlarge the terminal to 80 x 25 or more.")
            self.assertNotIn("BOXAPP", screen)
            s.resize(100, 30)
            s.wait_for("BOXAPP")
            self.assertEqual(s.row(5), " " * 19 + TOP)
            s.send_text("q")
            self.assertEqual(s.wait_exit(), 0)

    def test_monochrome_on_request_and_without_colours(self):
        # tmux sets TERM itself: a terminal without colours needs a shell.
        for env in ("ZOLT206_MONO=1", "TERM=vt100"):
            with Session.shell(f'{env} exec "{BOXAPP}"') as s:
                s.wait_for("Press a key")
                self.assertEqual(s.row(5), " " * 19 + TOP, env)
                self.assertNotIn("\x1b[44m", s.capture(escapes=True), env)
                s.send_text("q")
                self.assertEqual(s.wait_exit(), 0)

    def test_shell_gets_the_terminal_and_gives_it_back(self):
        env = {"SHELL": "/bin/sh", "BOXAPP_COMMAND": "echo shell-ran; read answer; exit 5"}
        with Session([BOXAPP], env=env) as s:
            s.wait_for("Press a key")
            s.send_text("x")
            screen = s.wait_for("shell-ran")
            self.assertNotIn("BOXAPP", screen)
            self.assertFalse(s.terminal_state()["alternate"])
            s.send("Enter")
            s.wait_for("Exec 5")
            self.assertEqual(s.row(5), " " * 19 + TOP)
            self.assertTrue(s.terminal_state()["alternate"])
            s.send("F2")  # keys are decoded again after the shell
            s.wait_for("Key 013C")
            s.send_text("q")
            self.assertEqual(s.wait_exit(), 0)


class TerminalGivenBack(unittest.TestCase):
    """Runs the program from a shell that records the terminal modes before
    and after it; checks the exit status and the restored terminal."""

    def run_and_end(self, end):
        folder = tempfile.mkdtemp(prefix="zolt-e2e-")
        script = (f'stty -g > before; "{BOXAPP}"; echo "exit=$?"; stty -g > after; '
                  "echo modes-saved; sleep 60")
        with Session.shell(script, cwd=folder) as s:
            s.wait_for("Press a key")
            self.assertTrue(s.terminal_state()["alternate"])
            s.send_text("s")  # the program hides the cursor
            s.wait_for("Key 0073")
            end(s)
            screen = s.wait_for("modes-saved")
            state = s.terminal_state()
            with open(os.path.join(folder, "before")) as b, open(os.path.join(folder, "after")) as a:
                self.assertEqual(a.read(), b.read())
        self.assertFalse(state["alternate"], screen)
        self.assertTrue(state["cursor"], screen)
        self.assertFalse(state["keypad"], screen)
        return int(screen.split("exit=")[1].split()[0]), screen

    def test_return_from_main(self):
        code, _ = self.run_and_end(lambda s: s.send_text("q"))
        self.assertEqual(code, 0)

    def test_halt(self):
        code, _ = self.run_and_end(lambda s: s.send_text("h"))
        self.assertEqual(code, 7)

    def test_run_error_tells_its_message_after_the_screen(self):
        code, screen = self.run_and_end(lambda s: s.send_text("r"))
        self.assertEqual(code, 201)
        # The address of the failing call, as an offset from the load address.
        self.assertRegex(screen, r"Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertNotIn("Runtime error 201 at 0000:0000.", screen)

    def test_sigterm(self):
        code, _ = self.run_and_end(lambda s: os.kill(s.child_pid(), signal.SIGTERM))
        self.assertEqual(code, 128 + signal.SIGTERM)

    def test_sighup(self):
        code, _ = self.run_and_end(lambda s: os.kill(s.child_pid(), signal.SIGHUP))
        self.assertEqual(code, 128 + signal.SIGHUP)

    def test_crash(self):
        code, _ = self.run_and_end(lambda s: s.send_text("c"))
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
