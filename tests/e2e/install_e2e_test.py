#!/usr/bin/python3
"""cmake --install of the build into a fresh prefix: the six programs and
zolt206-demo, the default world, the demo's files, the manual, the
copyright and the changelog, and a compressed man page per program land
there; each page renders with man -l without a warning; the man pages, the
manual and zolt206-demo name the folders of that prefix. The installed
zolt206 starts from an empty folder on the installed world and pcpsim
serves that world. zolt206-demo lays out its working folder in the user's
data folder, leaving what is there, and its zolt206 dials Quiet Harbor."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tmuxlib import Session, bin_path  # noqa: E402
from zoltfiles import SOURCE, USER_CONFIG, read, write  # noqa: E402
from zoltsteps import MENU, first_start_editors, quiet_harbor_answers, reach_telenet_from_the_terminal  # noqa: E402

BUILD = os.path.abspath(os.path.join(bin_path(""), ".."))
PROGRAMS = ["zolt206", "zoltgen", "zolttool", "oldlift", "midlift", "pcpsim", "zolt206-demo"]
DEMO_FILES = ["CITY.LIS", "CAPAL-1.206", "TXDAL-1.206", "DC.LIS", "generic.scr", "QUIET.ASP"]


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

    def page(self, program):
        with gzip.open(self.installed("share", "man", "man1", program + ".1.gz"), "rt") as f:
            return f.read()

    def test_programs_world_demo_and_documents_are_installed(self):
        for program in PROGRAMS:
            self.assertTrue(os.access(self.installed("bin", program), os.X_OK), program)
        self.assertEqual(read(self.world), read(os.path.join(SOURCE, "data", "worlds", "default.toml")))
        self.assertEqual(sorted(os.listdir(self.installed("share", "zolt206", "demo"))), sorted(DEMO_FILES))
        for name in ("generic.scr", "QUIET.ASP"):
            self.assertEqual(read(self.installed("share", "zolt206", "demo", name)),
                             read(os.path.join(SOURCE, "data", "demo", name)))
        with gzip.open(self.installed("share", "doc", "zolt206", "changelog.gz"), "rt") as f:
            self.assertRegex(f.readline(), r"^zolt206 \(\d+\.\d+\.\d+\) unstable; urgency=")
        self.assertIn("Copyright", read(self.installed("share", "doc", "zolt206", "copyright")).decode())

    def test_the_texts_name_the_folders_of_this_prefix(self):
        with open(self.manual, encoding="ascii") as f:
            manual = f.read()
        with open(self.installed("bin", "zolt206-demo"), encoding="ascii") as f:
            demo = f.read()
        texts = {"ZOLT206.DOC": manual, "zolt206-demo": demo}
        texts.update({program + ".1": self.page(program) for program in PROGRAMS})
        for name, text in texts.items():
            self.assertNotIn("PREFIX/", text, name)
        self.assertIn(self.installed("share", "zolt206", "demo") + "/", manual)
        self.assertIn(self.installed("share", "zolt206", "worlds", "default.toml"), manual)
        self.assertIn(self.installed("share", "doc", "zolt206", "ZOLT206.DOC"), self.page("zolt206"))
        self.assertIn(self.installed("share", "zolt206", "worlds", "default.toml"), self.page("pcpsim"))
        self.assertIn('demo="%s"' % self.installed("share", "zolt206", "demo"), demo)
        with open(os.path.join(SOURCE, "doc", "ZOLT206.DOC"), encoding="ascii") as f:
            lines = f.read().split("\n")
        self.assertEqual([n for n, line in enumerate(lines, 1) if len(line) > 80], [])

    def test_every_man_page_renders_without_warnings(self):
        for program in PROGRAMS:
            page = self.installed("share", "man", "man1", program + ".1.gz")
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


class InstalledDemo(unittest.TestCase):
    """zolt206-demo of a fresh install, with a data folder of its own."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="zolt-demo-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_lays_out_the_folder_keeping_what_is_there_and_dials_quiet_harbor(self):
        data = os.path.join(self.scratch, "data")
        folder = os.path.join(data, "zolt206")
        os.makedirs(folder)
        own_list = os.path.join(folder, "DC.LIS")
        write(own_list, b"the user's own list")
        env = {"XDG_DATA_HOME": data, "ZOLT206_SOUND": "off", "ZOLT206_COM1": "/dev/ttyZOLT-none"}
        demo = os.path.join(self.prefix, "bin", "zolt206-demo")
        with Session.shell(f"cd / && exec '{demo}'", env=env) as s:
            first_start_editors(s)
            s.wait_for(MENU)  # on the built-in world whatever ZOLT206_COM1 says
            self.assertEqual(sorted(os.listdir(folder)), sorted(DEMO_FILES + ["ZOLT206.CFG", "ZOLT206.CLR"]))
            self.assertEqual(read(own_list), b"the user's own list")
            reach_telenet_from_the_terminal(s)
            s.send_text("C")
            s.wait_for("+CAPAL          Palo Alto")
            s.send("Enter")
            quiet_harbor_answers(s)
            s.send("F10")
            s.wait_for(MENU)
            s.send_text("E")
            self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(read(os.path.join(folder, "chain.scr")), read(os.path.join(folder, "QUIET.ASP")))

    def test_the_default_data_folder_is_under_home(self):
        home = os.path.join(self.scratch, "home")
        os.makedirs(home)
        demo = os.path.join(self.prefix, "bin", "zolt206-demo")
        for data_home in ("", "relative/path"):  # neither is used
            with self.subTest(data_home=data_home):
                with Session.shell(f"exec '{demo}'", env={"HOME": home, "XDG_DATA_HOME": data_home}) as s:
                    s.wait_for("User configuration file does not exist")
                    self.assertTrue(os.path.isfile(os.path.join(home, ".local", "share", "zolt206", "CITY.LIS")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
