#!/usr/bin/python3
"""kill -9 in the middle of file replacements: each program of the table
saves a file that already exists, and is killed at a random moment of that
save (strace's fault injection sends SIGKILL as the program enters one of the
system calls that touch the temporary file, the target or their folder: the
create, a write, the fsync, the close, the rename, the folder's fsync). Afterwards the target holds the old
contents or the new ones, whole, every time.

A run without a kill first gives the new contents and the list of moments.
KILL9_KILLS (default 6) kills per case, KILL9_SEED the random seed (printed).
Skipped (exit 0 with a note) when strace is missing.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path, until  # noqa: E402

TEMP = "$345$543.1$1"
UPGRADE_TEMP = "ZOLTTEMP.$$$"
PORT_NOTICE = "*** Comm port not properly opened ***"
MENU = "ZOLT206 Main Menu"


def record(fields):
    """A 241-byte ZOLT206.CFG with the given texts at their offsets."""
    data = bytearray(241)
    for offset, text in fields:
        data[offset] = len(text)
        data[offset + 1:offset + 1 + len(text)] = text
    data[42], data[43], data[44], data[46:50] = 1, 1, 2, (1200).to_bytes(4, "little")
    return bytes(data)


CFG = record([(0, b"old id"), (21, b"old password"), (50, b"RACAL"), (56, b"8N2"), (60, b"ATDT"),
              (86, b"D1"), (89, b"SET?"), (130, b"555-1212"), (145, b"555-1212"), (160, b".\\")])
CLR = bytes([11, 0, 13, 0, 14, 0] + [7, 0] * 7)
OLD_DIR = bytes(random.Random(3).randrange(256) for _ in range(138 * 40))  # 40 version-3 records
MID_DIR = bytes([0xCE, 0]) + bytes(149) + bytes(random.Random(4).randrange(256) for _ in range(151 * 40))


class Killed(Exception):
    """The program died (of the injected kill) before the screen came."""


def wait(s, text):
    until(lambda: not s.alive() or text in s.capture(), repr(text))
    if not s.alive():
        raise Killed(text)


def leave(s):
    """From the port's notice: the menu's E ends the program."""
    wait(s, PORT_NOTICE)
    s.send("Space")
    wait(s, MENU)
    s.send_text("E")


def cfg_editor(s):
    """zolt206 -I: the notice, the editor on the defaults, Esc saves."""
    wait(s, "press any key to create")
    s.send("Space")
    wait(s, "Enter number to change (ESC to quit):")
    s.send("Escape")
    leave(s)


def colour_editor(s):
    """zolt206: the port's notice, the menu's O, Esc saves."""
    wait(s, PORT_NOTICE)
    s.send("Space")
    wait(s, MENU)
    s.send_text("O")
    wait(s, "Window Title")
    s.send("Escape")
    until(lambda: not s.alive() or "Window Title" not in s.capture(), "the menu again")
    s.send_text("E")


# name, program and arguments, files before, keys (None: no terminal), the
# file replaced, its temporary file.
CASES = [
    ("oldlift", ["oldlift", "SRC.OLD", "DST.206"], {"SRC.OLD": OLD_DIR, "DST.206": b"old"}, None,
     "DST.206", UPGRADE_TEMP),
    ("midlift", ["midlift", "SRC.206", "DST.206"], {"SRC.206": MID_DIR, "DST.206": b"old"}, None,
     "DST.206", UPGRADE_TEMP),
    ("zolt206 ZOLT206.CFG", ["zolt206", "-I"], {"ZOLT206.CFG": CFG, "ZOLT206.CLR": CLR}, cfg_editor,
     "ZOLT206.CFG", TEMP),
    ("zolt206 ZOLT206.CLR", ["zolt206"], {"ZOLT206.CFG": CFG, "ZOLT206.CLR": CLR + b"longer"}, colour_editor,
     "ZOLT206.CLR", TEMP),
]


def traced(folder, argv, target, temp, inject=None):
    trace = os.path.join(folder, "..", "trace")
    command = ["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=%file,%desc",
               "-P", os.path.join(folder, temp), "-P", os.path.join(folder, target), "-P", folder]
    if inject:
        command += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
    return command + [bin_path(argv[0])] + argv[1:], trace


def run(folder, case, inject=None):
    """Runs the case once; returns the trace's lines."""
    name, argv, files, keys, target, temp = case
    for entry in os.listdir(folder):
        os.remove(os.path.join(folder, entry))
    for file, data in files.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)
    command, trace = traced(folder, argv, target, temp, inject)
    env = {"ASAN_OPTIONS": "detect_leaks=0", "ZOLT206_COM1": "/nonexistent", "ZOLT206_SOUND": "off"}
    if keys is None:
        subprocess.run(command, cwd=folder, env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
    else:
        with Session(command, cwd=folder, env=env) as s:
            try:
                keys(s)  # to the program's end, so that strace ends too
            except Killed:
                assert inject, name + ": the program died unkilled:\n" + s.capture()
            until(lambda: not s.alive(), name + ": the end", 20)
    with open(trace) as f:
        return f.read().splitlines()


def moments(lines, temp):
    """(system call, its count so far) for every call from the temporary
    file's creation on: the places where a kill can land."""
    counts, out, started = {}, [], False
    for line in lines:
        call = line.split("(", 1)[0].split()[-1] if "(" in line else None
        if not call or call.startswith("+++") or call.startswith("---"):
            continue
        counts[call] = counts.get(call, 0) + 1
        started = started or (temp in line and call in ("openat", "open", "creat"))
        if started:
            out.append((call, counts[call]))
    return out


def main():
    if not shutil.which("strace"):
        print("skipped: strace is not installed")
        return
    seed = int(os.environ.get("KILL9_SEED", random.SystemRandom().randrange(1 << 30)))
    kills = int(os.environ.get("KILL9_KILLS", "6"))
    rng = random.Random(seed)
    print("seed", seed)
    total = 0
    with tempfile.TemporaryDirectory() as top:
        folder = os.path.join(top, "files")
        os.mkdir(folder)
        for case in CASES:
            name, _, files, _, target, temp = case
            lines = run(folder, case)
            with open(os.path.join(folder, target), "rb") as f:
                new = f.read()
            old = files[target]
            assert new != old, name + ": the save changed nothing"
            places = moments(lines, temp)
            assert places, name + ": no replacement seen in the trace:\n" + "\n".join(lines[-20:])
            outcomes = {"old": 0, "new": 0}
            for _ in range(kills):
                place = rng.choice(places)
                run(folder, case, place)
                with open(os.path.join(folder, target), "rb") as f:
                    now = f.read()
                assert now in (old, new), "%s killed at %s #%d: %d bytes, neither old nor new" % (
                    name, place[0], place[1], len(now))
                outcomes["old" if now == old else "new"] += 1
                total += 1
            print("ok: %s, %d moments, %d kills: old %d, new %d" % (
                name, len(places), kills, outcomes["old"], outcomes["new"]))
    print("ok: %d kills, every target old or new and whole" % total)


if __name__ == "__main__":
    main()
