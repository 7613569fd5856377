#!/usr/bin/python3
"""scripts/setup on a machine where nothing is installed yet (dpkg-query,
id, apt-cache and apt-get played by small stand-ins on PATH): the plain set
is what building and running the programs needs, --tests adds what only the
tests use, and as root the run says one line unless VERBOSE is set."""

import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("ZOLT206_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP = os.path.join(SOURCE, "scripts", "setup")
ONLY_FOR_TESTS = ["tmux", "socat", "ser2net", "valgrind", "strace", "picocom", "minicom",
                  "inetutils-telnetd", "pulseaudio", "python3-serial", "libgtest-dev", "lintian"]
FOR_RUNNING = ["build-essential", "cmake", "ninja-build", "clang", "libncurses-dev", "libtomlplusplus-dev"]


class Setup(unittest.TestCase):
    def setUp(self):
        self.shims = tempfile.TemporaryDirectory(prefix="zolt-setup-")
        self.apt_log = os.path.join(self.shims.name, "apt-get.log")

    def tearDown(self):
        self.shims.cleanup()

    def shim(self, name, body):
        path = os.path.join(self.shims.name, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, 0o755)

    def run_setup(self, uid, *args, verbose=False):
        self.shim("dpkg-query", "exit 1")  # nothing installed
        self.shim("id", "echo %d" % uid)
        self.shim("apt-cache", "exit 0")  # every package is in the archive
        self.shim("apt-get", 'echo "apt-get $*" >> %s; echo "apt-get talks"' % self.apt_log)
        env = dict(os.environ, PATH=self.shims.name + ":" + os.environ["PATH"])
        env.pop("VERBOSE", None)
        if verbose:
            env["VERBOSE"] = "1"
        return subprocess.run([SETUP, *args], capture_output=True, text=True, env=env, timeout=60)

    def asked_for(self, result):
        line = [l for l in result.stderr.splitlines() if "apt-get install" in l]
        self.assertEqual(len(line), 1, result.stderr)
        return line[0].split()

    def test_the_plain_set_builds_and_runs_and_the_tests_add_their_own(self):
        plain = self.run_setup(1000)
        self.assertEqual(plain.returncode, 1)
        packages = self.asked_for(plain)
        for p in FOR_RUNNING:
            self.assertIn(p, packages)
        for p in ONLY_FOR_TESTS:
            self.assertNotIn(p, packages)
        tests = self.asked_for(self.run_setup(1000, "--tests"))
        for p in FOR_RUNNING + ONLY_FOR_TESTS:
            self.assertIn(p, tests)

    def test_as_root_one_line_tells_what_is_installed(self):
        result = self.run_setup(0)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 1, result.stdout)
        self.assertRegex(lines[0], r"^scripts/setup: installing \d+ Debian packages .*: build-essential ")
        with open(self.apt_log) as f:
            calls = f.read().splitlines()
        self.assertEqual(calls[0], "apt-get update -qq")
        self.assertIn("libncurses-dev", calls[1].split())

        verbose = self.run_setup(0, "--tests", verbose=True)
        self.assertEqual(verbose.returncode, 0, verbose.stderr)
        self.assertIn("apt-get talks", verbose.stdout)

    def test_a_failed_install_shows_apt_gets_output(self):
        self.shim("apt-get", 'echo "E: Unable to locate package"; exit 100')
        self.shim("dpkg-query", "exit 1")
        self.shim("id", "echo 0")
        env = dict(os.environ, PATH=self.shims.name + ":" + os.environ["PATH"])
        result = subprocess.run([SETUP], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("E: Unable to locate package", result.stderr)

    def test_an_unknown_argument_is_refused(self):
        result = self.run_setup(1000, "--all")
        self.assertEqual(result.returncode, 2)
        self.assertIn("Usage: scripts/setup [--tests]", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
