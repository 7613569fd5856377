#!/usr/bin/python3
"""cmake --install of the build into a fresh prefix: the six programs, the
default world, the manual and a man page per program land there; each page
renders with man -l without a warning; the installed zolt206 starts from an
empty folder on the installed world and pcpsim serves that world."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Session, bin_path  # noqa: E402
from zoltfiles import SOURCE, USER_CONFIG, read  # noqa: E402
from zoltsteps import MENU, first_start_editors  # noqa: E402

BUILD = os.path.abspath(os.path.join(bin_path(""), ".."))
PROGRAMS = ["zolt206", "zoltgen", "zolttool", "oldlift", "midlift", "pcpsim"]


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="zolt-prefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.world = os.path.join(cls.prefix, "share", "zolt206", "worlds", "default.toml")
        cls.manual = os.path.join(cls.prefix, "share", "doc", "zolt206", "ZOLT206.DOC")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_programs_world_and_manual_are_installed(self):
        for program in PROGRAMS:
            self.assertTrue(os.access(self.installed("bin", program), os.X_OK), program)
        self.assertEqual(read(self.world), read(os.path.join(SOURCE, "data", "worlds", "default.toml")))
        with open(self.manual, encoding="ascii") as f:
            lines = f.read().split("\n")
        self.assertEqual([n for n, line in enumerate(lines, 1) if len(line) > 80], [])

    def test_every_man_page_renders_without_warnings(self):
        for program in PROGRAMS:
            page = self.installed("share", "man", "man1", program + ".1")
            result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                                    env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
            self.assertEqual(result.returncode, 0, program)
            self.assertEqual(result.stderr, "", program)
            self.assertIn(program.upper() + "(1)", result.stdout)
            self.assertRegex(result.stdout, r"NAME\s+" + program + r"\s")

    def test_installed_zolt206_runs_from_an_empty_folder_on_the_installed_world(self):
        with tempfile.TemporaryDirectory(prefix="zolt-installed-") as folder:
            env = {"ZOLT206_COM1": "sim:" + self.world, "ZOLT206_SOUND": "off"}
            with Session([self.installed("bin", "zolt206")], cwd=folder, env=env) as s:
                first_start_editors(s)
                s.wait_for(MENU)
                s.send_text("C")
                s.wait_for("\u25baCity Dialer\u25c4")  # the browser's title, not the menu's item
                s.send("Escape")
                s.wait_for(MENU)
                s.send_text("E")
                self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(os.path.getsize(os.path.join(folder, "ZOLT206.CFG")), USER_CONFIG.size)

    def test_installed_pcpsim_serves_the_installed_world(self):
        result = subprocess.run([self.installed("bin", "pcpsim"), "--scenario", self.world,
                                 "--listen", "127.0.0.1:0", "--lifetime", "0.2"],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("serving the simulated world on 127.0.0.1:", result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
