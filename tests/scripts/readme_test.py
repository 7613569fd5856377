#!/usr/bin/python3
"""The README as a user follows it after the two set-up commands:
- every shell command of its code blocks is known to this test, which runs
  those meant to be run (in a home folder of its own, from a copy of the
  tree's top where the build stands in for build-release/) and leaves the
  ones that take the terminal;
- every path it names exists: in the source tree, in build/ (scripts/test),
  among what the release configuration of scripts/demo builds
  (build-release/), in the demo folder, or, for bin/ and share/, in the
  prefix the README's install command filled;
- every test it names (`e2e.demo`) is one of ctest's.
ZOLT206_README names another README to check."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["ZOLT206_SOURCE_DIR"]
BUILD = os.environ["ZOLT206_BUILD_DIR"]
README = os.environ.get("ZOLT206_README", os.path.join(SOURCE, "README.md"))

SETUP, RUN, INTERACTIVE = "the set-up", "run", "takes the terminal"
HOME_FOLDER = "~/zolt"
# Each command line of the README's code blocks: what the test does with it
# and where it is typed (the source tree, or the folder of your own).
COMMANDS = {
    "scripts/demo": (SETUP, None),
    "scripts/test": (SETUP, None),
    "cmake --install build-release --prefix ~/.local": (RUN, "."),
    "~/.local/bin/zolt206-demo": (INTERACTIVE, None),
    'export PATH="$HOME/.local/bin:$PATH"': (RUN, "."),
    "mkdir -p ~/zolt && cd ~/zolt": (RUN, "."),
    "zolt206": (INTERACTIVE, None),
    "pcpsim --import boards.txt": (RUN, HOME_FOLDER),
    "ZOLT206_COM1=sim:TELNT.toml zolt206": (INTERACTIVE, None),
    "addr2line -f -C -i -e build-release/bin/zolt206 0x00173A4F 0x001738C2 0x0016F0E1": (RUN, "."),
}
COMMAND = re.compile(r"^(scripts/|cmake |cd |mkdir |cpack |export |~/|zolt|oldlift|midlift|pcpsim|addr2line |"
                     r"picocom |ansilove |[A-Z][A-Z0-9_]*=)")
TOP = "build-release|build|scripts|data|doc|tests|src|apps|tools|cmake|demo|\\.ci"
PATH = re.compile(r"(?<![\w./~$-])((?:%s)/[\w./-]*|(?:bin|share)/[\w./-]*)" % TOP)


def code_blocks(text):
    """The README's indented code blocks, as lists of lines."""
    blocks, block, previous_blank = [], None, True
    for line in text.split("\n"):
        if line.startswith("    ") and (block is not None or previous_blank):
            block = block if block is not None else []
            block.append(line[4:])
        elif line.strip() == "" and block is not None:
            block.append("")
        else:
            if block:
                blocks.append([l for l in block if l.strip()])
            block = None
        previous_blank = line.strip() == ""
    if block:
        blocks.append([l for l in block if l.strip()])
    return blocks


def commands(blocks):
    """The command lines of the blocks (a comment after "#" left out)."""
    return [re.sub(r"\s+#.*$", "", line).strip() for block in blocks for line in block if COMMAND.match(line)]


class Readme(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(README, encoding="utf-8") as f:
            cls.text = f.read()
        cls.blocks = code_blocks(cls.text)
        cls.scratch = tempfile.mkdtemp(prefix="zolt-readme-")
        cls.home = os.path.join(cls.scratch, "home")
        cls.tree = os.path.join(cls.scratch, "tree")
        os.makedirs(cls.home)
        os.makedirs(cls.tree)
        # The tree's top as a fresh clone has it after the set-up, with the
        # tests' build standing in for the release build it does not make.
        for name in os.listdir(SOURCE):
            if name not in ("build", "build-release"):
                os.symlink(os.path.join(SOURCE, name), os.path.join(cls.tree, name))
        for name in ("build", "build-release"):
            os.symlink(BUILD, os.path.join(cls.tree, name))
        cls.release = os.path.join(cls.scratch, "release")
        subprocess.run(["cmake", "-S", SOURCE, "-B", cls.release, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++", "-DZOLT_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        targets = subprocess.run(["ninja", "-C", cls.release, "-t", "targets", "all"], check=True,
                                 capture_output=True, text=True).stdout
        cls.release_outputs = {line.split(":")[0] for line in targets.split("\n") if ":" in line}
        cls.results = {}
        for command in commands(cls.blocks):  # in the README's order, as a user types them
            how, folder = COMMANDS.get(command, (None, None))
            if how != RUN:
                continue
            if command.startswith("pcpsim --import"):
                cls.boards_list()
            cls.results[command] = cls.shell(command, folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @classmethod
    def shell(cls, command, folder):
        cwd = cls.tree if folder == "." else os.path.join(cls.home, folder[2:])
        env = dict(os.environ, HOME=cls.home, PATH=os.path.join(cls.home, ".local", "bin") + ":" + os.environ["PATH"])
        return subprocess.run(["bash", "-euc", command], cwd=cwd, env=env, capture_output=True, text=True,
                              timeout=120)

    @classmethod
    def boards_list(cls):
        """The README's sample list, into the folder of your own."""
        block = next(b for b in cls.blocks if b[0].startswith("# boards.txt"))
        with open(os.path.join(cls.home, "zolt", "boards.txt"), "w") as f:
            f.write("\n".join(block) + "\n")

    def test_every_command_is_known_and_those_meant_to_be_run_work(self):
        found = commands(self.blocks)
        self.assertEqual([c for c in found if c not in COMMANDS], [], "commands this test does not know")
        self.assertEqual([c for c in COMMANDS if c not in found], [], "commands no longer in the README")
        for command, result in self.results.items():
            with self.subTest(command=command):
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(self.home, "zolt", "TELNT.toml")))

    def exists(self, path):
        path = path.rstrip("/.")
        first, _, rest = path.partition("/")
        if first == "build":
            return os.path.exists(os.path.join(BUILD, rest))
        if first == "build-release":
            return rest == "" or rest in self.release_outputs or os.path.exists(os.path.join(self.release, rest))
        if first == "demo":
            return rest == "" or rest in os.listdir(os.path.join(BUILD, "share", "demo")) + ["ZOLT206.DOC"] or \
                os.path.exists(os.path.join(SOURCE, "data", "demo", rest))
        if first in ("bin", "share"):  # below the prefix the README's install filled
            return os.path.exists(os.path.join(self.home, ".local", path))
        return os.path.exists(os.path.join(SOURCE, path))

    def test_every_path_it_names_exists(self):
        paths = sorted(set(PATH.findall(self.text)))
        self.assertGreater(len(paths), 10)  # the README names its folders and files
        self.assertEqual([p for p in paths if not self.exists(p)], [])

    def test_every_test_it_names_is_one_of_ctests(self):
        listed = subprocess.run(["ctest", "--test-dir", BUILD, "-N"], check=True, capture_output=True,
                                text=True).stdout
        known = set(re.findall(r"Test +#\d+: (\S+)", listed))
        named = set(re.findall(r"`((?:e2e|peers|fuzz|layering|scripts)\.[\w.]+)`", self.text))
        self.assertIn("e2e.demo", named)
        self.assertEqual(sorted(named - known), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
