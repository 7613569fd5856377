#!/usr/bin/python3
"""A session with a board on a raw TCP line (tcp://), as a board reached
any way looks from terminal mode:
- zolt206 --log FILE keeps exactly the bytes the far end sent, all 256 byte
  values and ANSI art among them; a --log file that cannot be opened stops
  the program at once with the reason."""

import os
import shutil
import socket
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Run  # noqa: E402
from zoltsteps import MENU, ZOLT206, make_configuration  # noqa: E402

CONNECTED = "You are connected to something...."
ART = (bytes(range(256)) + b"\x1b[0m\x1b[2J\x1b[1;33m\xc9\xcd\xcd\xbb Harbor Lights \xdb\xb2\xb1\xb0"
       b"\x1b[0m\r\n\xff\xff\x00\r\n" + b"\x1b[0mEND-OF-ART\r\n")


class FarEnd:
    """A board on loopback for one caller: serve(connection) runs on a
    thread of its own once the caller is there."""

    def __init__(self, serve):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.serve = serve
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        try:
            conn, _ = self.listener.accept()
        except OSError:
            return
        with conn:
            self.serve(conn)

    def close(self):
        self.listener.close()


def wait_for_bytes(conn, wanted):
    """Reads until wanted has come; False when the caller went away first."""
    got = b""
    while wanted not in got:
        data = conn.recv(4096)
        if not data:
            return False
        got += data
    return True


def send_art_on_go(conn):
    """The art once the caller types "go", then silence until it hangs up."""
    if wait_for_bytes(conn, b"go\r"):
        conn.sendall(ART)
        wait_for_bytes(conn, b"never")


class Session(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-session-")
        make_configuration(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_zolt206(self, far_end, *args):
        env = {"ZOLT206_COM1": f"tcp://127.0.0.1:{far_end.port}"}
        return Run([ZOLT206, *args], cwd=self.folder, env=env)

    def terminal_after_the_start(self, s):
        """The start-up check finds a line up but no Telenet; on to the
        menu, then terminal mode."""
        s.wait_for(CONNECTED)
        s.send("Space")
        s.wait_for(MENU)
        s.send_text("T")

    def test_the_log_holds_exactly_the_bytes_the_far_end_sent(self):
        far_end = FarEnd(send_art_on_go)
        log = os.path.join(self.folder, "session.ans")
        with open(log, "wb") as f:
            f.write(b"an earlier session\n")
        try:
            with self.run_zolt206(far_end, "--log", log, "-n") as run:
                s = run.session
                self.terminal_after_the_start(s)
                s.send_text("go")
                s.send("Enter")
                s.wait_for("END-OF-ART")
                s.send("F10")
                s.wait_for(MENU)
                s.send_text("E")
                ended = run.ended()
        finally:
            far_end.close()
        self.assertEqual(ended.status, 0, ended.stderr)
        self.assertEqual(ended.stderr, "")
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"an earlier session\n" + ART)

    def test_a_log_that_cannot_be_opened_stops_the_program_at_once(self):
        far_end = FarEnd(lambda conn: None)
        missing = os.path.join(self.folder, "no", "such", "folder", "s.ans")
        try:
            with self.run_zolt206(far_end, "--log", missing) as run:
                ended = run.ended()
        finally:
            far_end.close()
        self.assertEqual(ended.status, 1)
        self.assertEqual(ended.stderr, f"{ZOLT206}: --log {missing}: No such file or directory\n")
        self.assertTrue(ended.terminal_kept)


if __name__ == "__main__":
    unittest.main(verbosity=2)
