#!/usr/bin/python3
"""The Debian package that cpack -G DEB makes of the build: section comm, a
maintainer with an address, the copyright and the changelog in
/usr/share/doc/zolt206, every man page compressed, the texts written for
/usr; and lintian, where it is installed, finds no error in it."""

import gzip
import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

BUILD = os.environ["ZOLT206_BUILD_DIR"]
PROGRAMS = ["zolt206", "zoltgen", "zolttool", "oldlift", "midlift", "pcpsim", "zolt206-demo"]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="zolt-package-")
        subprocess.run(["cpack", "-G", "DEB", "-B", cls.scratch, "--config",
                        os.path.join(BUILD, "CPackConfig.cmake")], check=True, stdout=subprocess.DEVNULL)
        debs = [name for name in os.listdir(cls.scratch) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.scratch, debs[0])
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", cls.deb], check=True, capture_output=True).stdout
        cls.files = tarfile.open(fileobj=io.BytesIO(data))
        cls.names = [m.name.lstrip("./") for m in cls.files.getmembers() if m.isfile()]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "--field", self.deb, name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def read(self, name):
        return self.files.extractfile("./" + name).read()

    def test_control_fields(self):
        self.assertEqual(self.field("Section"), "comm")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<> ]+@[^@<> ]+\.[a-z]+>$")
        self.assertIn("libncursesw6", self.field("Depends"))

    def test_copyright_changelog_and_compressed_man_pages(self):
        self.assertIn("usr/share/doc/zolt206/copyright", self.names)
        changelog = gzip.decompress(self.read("usr/share/doc/zolt206/changelog.gz")).decode()
        self.assertTrue(changelog.startswith("zolt206 (%s) " % self.field("Version")), changelog)
        self.assertRegex(changelog, r"\n -- [^<]+ <[^>]+>  \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}\n")
        pages = [n for n in self.names if n.startswith("usr/share/man/")]
        self.assertEqual(sorted(pages), sorted("usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS))
        for program in PROGRAMS:
            self.assertIn("usr/bin/" + program, self.names)

    def test_the_texts_name_the_folders_under_usr(self):
        zolt206 = gzip.decompress(self.read("usr/share/man/man1/zolt206.1.gz")).decode()
        self.assertIn("/usr/share/doc/zolt206/ZOLT206.DOC", zolt206)
        self.assertIn('demo="/usr/share/zolt206/demo"', self.read("usr/bin/zolt206-demo").decode())
        self.assertIn("   /usr/share/zolt206/demo/", self.read("usr/share/doc/zolt206/ZOLT206.DOC").decode())
        self.assertNotIn(self.scratch, zolt206)

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error(self):
        result = subprocess.run(["lintian", "--no-tag-display-limit", self.deb], capture_output=True, text=True)
        errors = [line for line in result.stdout.split("\n") if re.match(r"E: ", line)]
        self.assertEqual(errors, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
