#!/usr/bin/python3
"""scripts/pictures: every screen becomes a 640x400 PNG (80x25 cells of 8x16
pixels), and the pictures show the video memory they were drawn from: in
each checked cell the background colour of its attribute, and the
foreground colour where the cell holds a glyph."""

import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

SOURCE = os.environ["ZOLT206_SOURCE_DIR"]
TESTS = os.environ["ZOLT206_TEST_BIN_DIR"]
SCREENS = ["main-menu", "user-config", "bbs-dialer", "zoltgen-menu", "zolttool-menu", "busy-signal",
           "terminal-banner"]
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
CELL_W, CELL_H = 8, 16
BLANKS = {0x00, 0x20, 0xFF}


def cell_colours(image, row, col):
    box = (col * CELL_W, row * CELL_H, (col + 1) * CELL_W, (row + 1) * CELL_H)
    return {colour for _, colour in image.crop(box).getcolors(CELL_W * CELL_H)}


def find(dump, text):
    """The (row, col) of the first cell of text on the screen, 0-based."""
    at = dump[0::2].find(text.encode("cp437"))
    assert at >= 0, f"{text!r} is not on the screen"
    return divmod(at, 80)


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zolt-pictures-")
        cls.dumps = os.path.join(cls.folder, "dumps")
        os.mkdir(cls.dumps)
        subprocess.run([os.path.join(SOURCE, "scripts", "pictures"), cls.folder], check=True,
                       env=dict(os.environ, ZOLT206_TEST_BIN_DIR=TESTS))
        subprocess.run([os.path.join(TESTS, "zolt_screens"), cls.dumps], check=True)

    def dump(self, name):
        with open(os.path.join(self.dumps, name + ".bin"), "rb") as f:
            return f.read()

    def picture(self, name):
        with Image.open(os.path.join(self.folder, name + ".png")) as image:
            return image.convert("RGB")

    def test_every_screen_is_a_picture_of_80_by_25_cells(self):
        for name in SCREENS:
            self.assertEqual(len(self.dump(name)), 4000, name)
            self.assertEqual(self.picture(name).size, (640, 400), name)

    def test_cells_show_the_colours_of_their_attributes(self):
        known = [("main-menu", "ZOLT206 Main Menu"), ("user-config", "1.  User ID"),
                 ("bbs-dialer", "Quiet Harbor BBS"), ("bbs-dialer", "+555-0142"),
                 ("zoltgen-menu", "Generate a script"), ("zolttool-menu", "Convert 2.06"),
                 ("busy-signal", "Always Busy BBS"), ("busy-signal", "BUSY"),
                 ("terminal-banner", "Quiet Harbor BBS"), ("terminal-banner", "What is your name?")]
        for name, text in known:
            dump, image = self.dump(name), self.picture(name)
            row, col = find(dump, text)
            for c in range(col, col + len(text)):
                char, attr = dump[2 * (row * 80 + c)], dump[2 * (row * 80 + c) + 1]
                colours = cell_colours(image, row, c)
                with self.subTest(screen=name, row=row + 1, col=c + 1):
                    self.assertIn(VGA[(attr >> 4) & 7], colours)
                    if char not in BLANKS:
                        self.assertIn(VGA[attr & 15], colours)

    def test_the_menu_highlight_differs_from_the_other_items(self):
        dump, image = self.dump("main-menu"), self.picture("main-menu")
        first, second = find(dump, "City Dialer"), find(dump, "BBS Dialer")
        self.assertNotEqual(cell_colours(image, *first), cell_colours(image, *second))


if __name__ == "__main__":
    sys.exit(unittest.main(verbosity=2))
