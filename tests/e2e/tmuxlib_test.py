"""tmuxlib itself: wait_exit gives the status the program really ended with."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session  # noqa: E402

# Letting go of the terminal just before the end is when tmux loses the
# pane's SIGCHLD most often; each row runs several times to meet that.
ROUNDS = 6
LET_GO = "exec </dev/null >/dev/null 2>&1; "


class WaitExit(unittest.TestCase):
    def test_the_status_the_program_ended_with(self):
        rows = [
            ("exit 3", 3),
            (LET_GO + "exit 3", 3),
            (LET_GO + "kill -TERM $$", 128 + signal.SIGTERM),
            (LET_GO + "kill -KILL $$", 128 + signal.SIGKILL),
            # The pane is dead as soon as the terminal is let go, long
            # before the program ends (tmux's hang-up ignored, or it ends
            # the program with SIGHUP).
            ("trap '' HUP; " + LET_GO + "sleep 0.5; exit 4", 4),
            (LET_GO + "sleep 0.5; exit 4", 128 + signal.SIGHUP),
        ]
        for command, expected in rows:
            for round in range(ROUNDS):
                with Session.shell(command) as s:
                    self.assertEqual(s.wait_exit(), expected, f"{command!r}, round {round}")

    def test_a_program_that_does_not_end(self):
        with Session.shell("sleep 60") as s:
            with self.assertRaisesRegex(AssertionError, "the program did not end"):
                s.wait_exit(timeout=0.5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
