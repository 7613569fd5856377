#!/usr/bin/python3
"""Every way out of ZOLT206 in a real terminal, with standard output and
standard error redirected to files and COM1 on pyserial's RFC 2217 server (which tells
DTR) or on a pty (whose HUPCL tells whether closing drops DTR):
- SIGTERM, SIGHUP and SIGINT end as Exit does: DTR dropped unless "-D", exit
  status 128 + the signal, nothing on standard output;
- a crash signal ends through the run-time error report (DTR kept);
- a full disk while ZOLT206.CFG is saved ends with run-time error 101, its
  report in the file, the old ZOLT206.CFG whole and DTR still up.
Each time the terminal's settings are as they were before."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Run  # noqa: E402
from zoltfiles import SOURCE, TEMP, read  # noqa: E402
from zoltsteps import MENU, ZOLT206, make_configuration  # noqa: E402

FAKE_PORT = os.path.join(SOURCE, "tests", "peers", "rfc2217_fake_port.py")


class FakePort:
    """pyserial's PortManager over a fake port; dtr() is the last DTR state
    the client set, once the client has gone."""

    def __init__(self):
        self.proc = subprocess.Popen(["/usr/bin/python3", FAKE_PORT], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline().split()[1])
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.strip())

    def address(self):
        return f"rfc2217://127.0.0.1:{self.port}"

    def dtr(self):
        self.proc.wait(timeout=30)
        self.reader.join(timeout=5)
        states = [line for line in self.lines if line.startswith("dtr ")]
        return states[-1] == "dtr True" if states else None

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


def run(folder, com1, options=(), wrap=None):
    """zolt206 under tmuxlib's Run, at its main menu."""
    return Run([ZOLT206, *options], cwd=folder, env={"ZOLT206_COM1": com1}, wrap=wrap, ready=MENU)


def stack_dump(report, number):
    lines = report.split("\n")
    assert lines[0] == f"Runtime error {number}. Stack dump:", report
    addresses = [line for line in lines[1:] if line]
    assert addresses, report
    for line in addresses:
        assert len(line) == 9 and line[4] == ":" and line.replace(":", "").isalnum(), report
    return addresses


def routines(addresses):
    out = subprocess.run(["addr2line", "-f", "-C", "-e", ZOLT206] +
                         ["0x" + a.replace(":", "") for a in addresses],
                         capture_output=True, text=True, check=True).stdout.splitlines()
    return out[0::2]


class Exits(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="zolt-exits-")
        make_configuration(cls.base)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.base, ignore_errors=True)

    def folder(self):
        folder = tempfile.mkdtemp(prefix="run-", dir=self.base)
        for name in ("ZOLT206.CFG", "ZOLT206.CLR"):
            shutil.copy(os.path.join(self.base, name), folder)
        return folder

    def test_signals_from_outside_at_the_rfc2217_server(self):
        cases = [  # signal, options, exit code, DTR afterwards
            (signal.SIGTERM, "", 128 + signal.SIGTERM, False),
            (signal.SIGHUP, "", 128 + signal.SIGHUP, False),
            (signal.SIGINT, "-D", 128 + signal.SIGINT, True),
            (signal.SIGTERM, "-d", 128 + signal.SIGTERM, True),
            (signal.SIGSEGV, "", 216, True),
            (signal.SIGBUS, "", 216, True),
        ]
        for signo, options, status, dtr in cases:
            with self.subTest(signal=signo.name, options=options):
                port = FakePort()
                try:
                    with run(self.folder(), port.address(), options.split()) as zolt206:
                        os.kill(zolt206.program_pid(), signo)
                        ended = zolt206.ended()
                    self.assertEqual(ended.status, status)
                    self.assertTrue(ended.terminal_kept)
                    self.assertEqual(port.dtr(), dtr)
                    if signo in (signal.SIGSEGV, signal.SIGBUS):
                        stack_dump(ended.stdout, status)
                    else:
                        self.assertEqual(ended.stdout, "")
                finally:
                    port.close()

    def test_signals_from_outside_on_a_pty(self):
        # HUPCL set: closing the port drops DTR; cleared: DTR stays up.
        for signo, hupcl in ((signal.SIGTERM, True), (signal.SIGSEGV, False)):
            with self.subTest(signal=signo.name):
                master, slave = os.openpty()
                try:
                    with run(self.folder(), os.ttyname(slave)) as zolt206:
                        os.kill(zolt206.program_pid(), signo)
                        self.assertTrue(zolt206.ended().terminal_kept)
                    self.assertEqual(bool(termios.tcgetattr(slave)[2] & termios.HUPCL), hupcl)
                finally:
                    os.close(master)
                    os.close(slave)

    def test_a_full_disk_while_the_configuration_is_saved(self):
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a small tmpfs of its own")
        probe = subprocess.run(["unshare", "-m", "mount", "-t", "tmpfs", "-o", "size=64k",
                                "zolt", tempfile.mkdtemp(dir=self.base)], capture_output=True)
        if probe.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + probe.stderr.decode())
        folder = self.folder()
        disk = os.path.join(folder, "disk")
        os.mkdir(disk)
        old_cfg = read(os.path.join(self.base, "ZOLT206.CFG"))

        # In a mount namespace of its own, the folder is a tmpfs filled up
        # but for the configuration files; afterwards the folder's files
        # are copied out to be looked at.
        def on_full_disk(command):
            return (f'unshare -m sh -c \'mount -t tmpfs -o size=64k zolt "{disk}" && '
                    f'cp "{folder}/ZOLT206.CFG" "{folder}/ZOLT206.CLR" "{disk}/" && '
                    f'(dd if=/dev/zero of="{disk}/filler" bs=1k 2>/dev/null; true) && '
                    f'cd "{disk}" && {command}; '
                    f'cp "{disk}/ZOLT206.CFG" "{folder}/after.cfg"; ls -a "{disk}" > "{folder}/files"\'')

        port = FakePort()
        try:
            with run(folder, port.address(), wrap=on_full_disk) as zolt206:
                zolt206.session.send_text("U")
                zolt206.session.wait_for("Enter number to change (ESC to quit):")
                zolt206.session.send("Escape")
                ended = zolt206.ended()
            self.assertEqual(ended.status, 101, ended.stdout)
            self.assertTrue(ended.terminal_kept)
            addresses = stack_dump(ended.stdout, 101)
            names = routines(addresses)
            self.assertIn("serial::ReplaceFile", " ".join(names), names)
            self.assertIn("shell::Zolt206Main", names[-1], names)
            self.assertEqual(read(os.path.join(folder, "after.cfg")), old_cfg)
            with open(os.path.join(folder, "files")) as f:
                self.assertNotIn(TEMP, f.read().split())
            self.assertEqual(port.dtr(), True)
        finally:
            port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
