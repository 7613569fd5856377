#!/usr/bin/python3
"""A session with a board on a raw TCP line (tcp://), as a board reached
any way looks from terminal mode:
- zolt206 --log FILE keeps exactly the bytes the far end sent, all 256 byte
  values and ANSI art among them; a --log file that cannot be opened stops
  the program at once with the reason;
- a file the far end sends with lrzsz's sz arrives byte for byte in
  ZOLT206_DOWNLOADS through the system's rz, the transfer in a window of its
  own, and the terminal comes back as it was."""

import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from loopback import Loopback  # noqa: E402
from tmuxlib import Run  # noqa: E402
from zoltsteps import MENU, ZOLT206, make_configuration  # noqa: E402

CONNECTED = "You are connected to something...."
ART = (bytes(range(256)) + b"\x1b[0m\x1b[2J\x1b[1;33m\xc9\xcd\xcd\xbb Harbor Lights \xdb\xb2\xb1\xb0"
       b"\x1b[0m\r\n\xff\xff\x00\r\n" + b"\x1b[0mEND-OF-ART\r\n")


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


def offer_a_file_on_download(path):
    """A file board: a greeting once the caller says "hi", sz sending path
    when it types "download", then a goodbye."""
    def serve(conn):
        if not wait_for_bytes(conn, b"hi\r"):
            return
        conn.sendall(b"Welcome to the file board\r\nType download: ")
        if not wait_for_bytes(conn, b"download\r"):
            return
        conn.sendall(b"\r\nSending by ZMODEM\r\n")
        subprocess.run(["sz", path], stdin=conn.fileno(), stdout=conn.fileno(), stderr=subprocess.DEVNULL,
                       timeout=60, check=False)
        conn.sendall(b"\r\nDone. Bye for now\r\n")
        wait_for_bytes(conn, b"never")
    return serve


class Session(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zolt-session-")
        make_configuration(self.folder)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def run_zolt206(self, far_end, *args, env=None):
        env = {"ZOLT206_COM1": f"tcp://127.0.0.1:{far_end.port}", **(env or {})}
        return Run([ZOLT206, *args], cwd=self.folder, env=env)

    def terminal_after_the_start(self, s):
        """The start-up check finds a line up but no Telenet; on to the
        menu, then terminal mode."""
        s.wait_for(CONNECTED)
        s.send("Space")
        s.wait_for(MENU)
        s.send_text("T")

    def leave(self, run):
        """F10 and Exit: how the program ended."""
        run.session.send("F10")
        run.session.wait_for(MENU)
        run.session.send_text("E")
        return run.ended()

    def test_the_log_holds_exactly_the_bytes_the_far_end_sent(self):
        far_end = Loopback(send_art_on_go)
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
                ended = self.leave(run)
        finally:
            far_end.close()
        self.assertEqual(ended.status, 0, ended.stderr)
        self.assertEqual(ended.stderr, "")
        with open(log, "rb") as f:
            self.assertEqual(f.read(), b"an earlier session\n" + ART)

    def test_a_log_that_cannot_be_opened_stops_the_program_at_once(self):
        far_end = Loopback(lambda conn: None)
        missing = os.path.join(self.folder, "no", "such", "folder", "s.ans")
        try:
            with self.run_zolt206(far_end, "--log", missing) as run:
                ended = run.ended()
        finally:
            far_end.close()
        self.assertEqual(ended.status, 1)
        self.assertEqual(ended.stderr, f"{ZOLT206}: --log {missing}: No such file or directory\n")
        self.assertTrue(ended.terminal_kept)


    @unittest.skipUnless(shutil.which("sz") and shutil.which("rz"), "lrzsz is not installed")
    def test_a_zmodem_download_arrives_whole_and_the_terminal_comes_back(self):
        offered = os.path.join(self.folder, "offer", "HARBOR.ZIP")
        os.makedirs(os.path.dirname(offered))
        data = random.Random(25).randbytes(120_000)
        with open(offered, "wb") as f:
            f.write(data)
        downloads = os.path.join(self.folder, "downloads")
        os.makedirs(downloads)
        far_end = Loopback(offer_a_file_on_download(offered))
        try:
            with self.run_zolt206(far_end, env={"ZOLT206_DOWNLOADS": downloads}) as run:
                s = run.session
                self.terminal_after_the_start(s)
                s.send_text("hi")
                s.send("Enter")
                s.wait_for("Type download:")
                s.send_text("download")
                s.send("Enter")
                s.wait_for("ZMODEM Download")
                s.wait_for("Receiving into " + downloads)
                s.wait_for("Download complete.", timeout=60)
                self.assertIn("Kept HARBOR.ZIP (120000 bytes)", s.capture())
                s.send("Space")
                s.wait_for("Done. Bye for now")
                screen = s.capture()
                self.assertNotIn("ZMODEM Download", screen)
                self.assertIn("Welcome to the file board", screen)
                ended = self.leave(run)
        finally:
            far_end.close()
        self.assertEqual(ended.status, 0, ended.stderr)
        self.assertTrue(ended.terminal_kept)
        self.assertEqual(sorted(os.listdir(downloads)), ["HARBOR.ZIP"])
        with open(os.path.join(downloads, "HARBOR.ZIP"), "rb") as f:
            self.assertEqual(f.read(), data)


if __name__ == "__main__":
    unittest.main(verbosity=2)
