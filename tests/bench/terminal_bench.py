#!/usr/bin/python3
"""Does zolt206's terminal mode show ANSI art right on a real terminal?

Holds a tmux pane against the screen the same bytes leave in the emulated
video memory (terminal_bench --screen FILE, run on the simulated PC):

  live HARNESS_DIR REFERENCE_TOOL CMD FILE   zolt206 (CMD, {PTY} = the line)
      in an 80x25 tmux pane reaches terminal mode (key T), FILE and an end
      marker arrive on the line; once the marker shows, the pane's glyphs and
      colours (capture-pane -e) are compared cell by cell
  final REFERENCE_TOOL CORPUS SCREEN         the text of a pane saved by the
      benchmark harness after CORPUS, against the reference (glyphs only)

Prints one line of figures; exits 1 when a cell differs.
"""
import argparse
import os
import re
import secrets
import subprocess
import sys
import time

ROWS, COLS = 25, 80
SUFFIX = b"\x1b[0m\r\n%s\r\n"  # what the harness sends after the corpus
MARKER = re.compile(rb"ENDMARK-[0-9a-f]{16}")


def reference(tool, data, workdir):
    """(rows of text, rows of attribute bytes) after data through terminal mode."""
    path = os.path.join(workdir, "reference.in")
    with open(path, "wb") as f:
        f.write(data)
    out = subprocess.run([tool, "--screen", path], capture_output=True, check=True).stdout
    lines = out.decode("utf-8").split("\n")
    text = lines[:ROWS]
    attrs = [bytes.fromhex(l) for l in lines[ROWS:2 * ROWS]]
    return text, attrs


def swap_red_blue(c):
    """A terminal colour number as a PC one (and back): bits 0 and 2 swap."""
    return (c & 0x0A) | ((c & 1) << 2) | ((c >> 2) & 1)


def parse_pane(raw):
    """capture-pane -p -e output as rows of (glyph, pc_fg, pc_bg, blink) cells.
    The terminal's default colours count as black, as the presenter assumes."""
    rows = []
    fg = bg = None
    bold = blink = False
    for line in raw.decode("utf-8", "replace").split("\n")[:ROWS]:
        cells, i = [], 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
            if not m:
                f = (fg or 0) | (8 if bold else 0)
                cells.append((line[i], swap_red_blue(f & 7) | (f & 8), swap_red_blue(bg or 0) & 7, blink))
                i += 1
                continue
            i += m.end()
            ps = [int(p) if p else 0 for p in m.group(1).split(";")]
            while ps:
                p = ps.pop(0)
                if p == 0:
                    fg = bg = None
                    bold = blink = False
                elif p == 1: bold = True
                elif p == 22: bold = False
                elif p == 5: blink = True
                elif p == 25: blink = False
                elif 30 <= p <= 37: fg = p - 30
                elif 90 <= p <= 97: fg = p - 90 + 8
                elif 40 <= p <= 47: bg = p - 40
                elif 100 <= p <= 107: bg = p - 100 + 8
                elif p == 39: fg = None
                elif p == 49: bg = None
                elif p in (38, 48) and len(ps) >= 2 and ps[0] == 5:
                    n = ps[1]
                    ps = ps[2:]
                    if p == 38: fg = n
                    else: bg = n
        rows.append(cells)
    return rows


def compare(ref_text, ref_attrs, pane_rows):
    """(cells compared, glyphs wrong, colours wrong)."""
    cells = glyphs = colours = 0
    for r in range(ROWS):
        want = ref_text[r].rstrip(" ")
        got = pane_rows[r] if r < len(pane_rows) else []
        for c in range(max(len(want), len(got))):
            wg = want[c] if c < len(want) else " "
            cell = got[c] if c < len(got) else (" ", 0, 0, False)
            cells += 1
            glyphs += cell[0] != wg
            if c < len(got):  # capture-pane leaves out trailing blanks and their colours
                a = ref_attrs[r][c]
                if wg == " ":  # a blank shows only its background
                    colours += cell[2] != (a >> 4) & 7
                else:
                    colours += (cell[1], cell[2], cell[3]) != (a & 15, (a >> 4) & 7, bool(a & 0x80))
    return cells, glyphs, colours


def live(a):
    sys.path.insert(0, a.harness)
    import bench  # the harness's pty pair and tmux pane
    ns = argparse.Namespace(workdir=a.workdir, socket="tbench-screen", tmux_option=[], cmd=a.cmd, env=[],
                            keys=["T"], key_delay=0.5, ready="fd", ready_text=r"\A\s+\Z",
                            start_timeout=15.0, settle=1.0)
    with open(a.file, "rb") as f:
        data = f.read()
    marker = b"ENDMARK-" + secrets.token_hex(8).encode()
    payload = data + SUFFIX % marker
    inst = bench.Instance(ns)
    try:
        inst.start()
        fd = os.open(inst.ptyA, os.O_RDWR | os.O_NOCTTY)
        view = memoryview(payload)
        while view:
            view = view[os.write(fd, view):]
        deadline = time.monotonic() + 120
        while marker not in inst.tmux.capture():
            if time.monotonic() > deadline or inst.dead():
                raise SystemExit("the end marker never showed")
            time.sleep(0.05)
        time.sleep(0.2)  # the frame after the marker's
        raw = inst.tmux.run("capture-pane", "-p", "-e", "-t", "bench").stdout
        os.close(fd)
    finally:
        inst.stop()
    text, attrs = reference(a.tool, payload, a.workdir)
    return compare(text, attrs, parse_pane(raw))


def final(a):
    with open(a.corpus, "rb") as f:
        data = f.read()
    with open(a.screen, "rb") as f:
        screen = f.read()
    m = MARKER.search(screen)
    if not m:
        raise SystemExit("no end marker on the saved screen")
    text, attrs = reference(a.tool, data + SUFFIX % m.group(0), a.workdir)
    pane = [[(ch, 0, 0, False) for ch in line] for line in screen.decode("utf-8", "replace").split("\n")]
    cells, glyphs, _ = compare(text, attrs, pane)
    return cells, glyphs, None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    lv = sub.add_parser("live")
    lv.add_argument("harness")
    lv.add_argument("tool")
    lv.add_argument("cmd")
    lv.add_argument("file")
    fi = sub.add_parser("final")
    fi.add_argument("tool")
    fi.add_argument("corpus")
    fi.add_argument("screen")
    ap.add_argument("--workdir", default="/tmp/tbench/screen")
    a = ap.parse_args()
    os.makedirs(a.workdir, exist_ok=True)
    cells, glyphs, colours = live(a) if a.mode == "live" else final(a)
    what = f"{cells} cells, {glyphs} glyphs wrong"
    if colours is not None:
        what += f", {colours} colours wrong"
    print(what)
    return 1 if glyphs or colours else 0


if __name__ == "__main__":
    sys.exit(main())
