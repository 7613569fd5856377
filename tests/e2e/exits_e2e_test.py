#!/usr/bin/python3
"""Every way out of ZOLT206 in a real terminal, with standard output
redirected to a file and COM1 on pyserial's RFC 2217 server (which tells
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
from tmuxlib import Session, bin_path, until  # noqa: E402

ZOLT206 = os.path.abspath(bin_path("zolt206"))
FAKE_PORT = os.path.join(os.environ.get("ZOLT206_SOURCE_DIR", "."), "tests", "peers",
                         "rfc2217_fake_port.py")
MENU = "ZOLT206 Main Menu"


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


def leave_first_start_editors(s):
    """A first start's two notices and editors, each editor left with Esc."""
    s.wait_for("User configuration file does not exist")
    s.send("Space")
    s.wait_for("Enter number to change (ESC to quit):")
    s.send("Escape")
    s.wait_for("Color configuration file does not exist")
    s.send("Space")
    s.wait_for("Window Title")
    s.send("Escape")


def make_configuration(folder):
    """ZOLT206.CFG and ZOLT206.CLR of a first start (both editors left with Esc)."""
    with Session([ZOLT206], cwd=folder, env={"ZOLT206_COM1": "/nonexistent"}) as s:
        leave_first_start_editors(s)
        s.wait_for("*** Comm port not properly opened ***")
        s.send("Space")
        s.wait_for(MENU)
        s.send_text("E")
        assert s.wait_exit() == 0


class Run:
    """zolt206 started by a shell that notes the terminal's settings before
    and after it, with its standard output in report.txt."""

    def __init__(self, folder, com1, options="", wrap=None):
        self.folder = folder
        run = f'"{ZOLT206}" {options} > "{folder}/report.txt"; echo $? > "{folder}/exit.code"'
        if wrap:
            run = wrap(run)
        command = (f'stty -g > "{folder}/stty.before"; {run}; '
                   f'stty -g > "{folder}/stty.tmp"; mv "{folder}/stty.tmp" "{folder}/stty.after"; '
                   "sleep 60")
        self.session = Session.shell(command, cwd=folder, env={"ZOLT206_COM1": com1})

    def __enter__(self):
        self.session.wait_for(MENU)
        return self

    def __exit__(self, *exc):
        self.session.close()

    def program_pid(self):
        """The zolt206 process under the shell (and under unshare's shell)."""
        def descendants(pid):
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = [int(c) for c in f.read().split()]
            return children + [d for c in children for d in descendants(c)]
        for pid in descendants(self.session.pid()):
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "zolt206":
                    return pid
        raise AssertionError("no zolt206 process")

    def ended(self):
        """(exit code, report.txt, terminal settings the same as before)."""
        after = os.path.join(self.folder, "stty.after")
        until(lambda: os.path.exists(after), "the shell after zolt206", timeout=20)
        with open(os.path.join(self.folder, "exit.code")) as f:
            code = int(f.read())
        with open(os.path.join(self.folder, "report.txt")) as f:
            report = f.read()
        with open(os.path.join(self.folder, "stty.before")) as b, open(after) as a:
            same = a.read() == b.read()
        state = self.session.terminal_state()
        return code, report, same and not state["alternate"] and state["cursor"]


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
                    with Run(self.folder(), port.address(), options) as run:
                        os.kill(run.program_pid(), signo)
                        code, report, terminal_kept = run.ended()
                    self.assertEqual(code, status)
                    self.assertTrue(terminal_kept)
                    self.assertEqual(port.dtr(), dtr)
                    if signo in (signal.SIGSEGV, signal.SIGBUS):
                        stack_dump(report, status)
                    else:
                        self.assertEqual(report, "")
                finally:
                    port.close()

    def test_signals_from_outside_on_a_pty(self):
        # HUPCL set: closing the port drops DTR; cleared: DTR stays up.
        for signo, hupcl in ((signal.SIGTERM, True), (signal.SIGSEGV, False)):
            with self.subTest(signal=signo.name):
                master, slave = os.openpty()
                try:
                    with Run(self.folder(), os.ttyname(slave)) as run:
                        os.kill(run.program_pid(), signo)
                        _, _, terminal_kept = run.ended()
                    self.assertTrue(terminal_kept)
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
        with open(os.path.join(self.base, "ZOLT206.CFG"), "rb") as f:
            old_cfg = f.read()

        # In a mount namespace of its own, the folder is a tmpfs filled up
        # but for the configuration files; afterwards the folder's files
        # are copied out to be looked at.
        def on_full_disk(run):
            return (f'unshare -m sh -c \'mount -t tmpfs -o size=64k zolt "{disk}" && '
                    f'cp "{folder}/ZOLT206.CFG" "{folder}/ZOLT206.CLR" "{disk}/" && '
                    f'(dd if=/dev/zero of="{disk}/filler" bs=1k 2>/dev/null; true) && '
                    f'cd "{disk}" && {run}; '
                    f'cp "{disk}/ZOLT206.CFG" "{folder}/after.cfg"; ls -a "{disk}" > "{folder}/files"\'')

        port = FakePort()
        try:
            with Run(folder, port.address(), wrap=on_full_disk) as run:
                run.session.send_text("U")
                run.session.wait_for("Enter number to change (ESC to quit):")
                run.session.send("Escape")
                code, report, terminal_kept = run.ended()
            self.assertEqual(code, 101, report)
            self.assertTrue(terminal_kept)
            addresses = stack_dump(report, 101)
            names = routines(addresses)
            self.assertIn("serial::ReplaceFile", " ".join(names), names)
            self.assertIn("shell::Zolt206Main", names[-1], names)
            with open(os.path.join(folder, "after.cfg"), "rb") as f:
                self.assertEqual(f.read(), old_cfg)
            with open(os.path.join(folder, "files")) as f:
                self.assertNotIn("$345$543.1$1", f.read().split())
            self.assertEqual(port.dtr(), True)
        finally:
            port.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
