#!/usr/bin/python3
"""kill -9 in the middle of file replacements: each program of the table
saves a file that already exists, and is killed at a random moment of that
save (strace's fault injection sends SIGKILL as the program enters one of the
system calls that touch the temporary file, the target or their folder: the
create, a write, the fsync, the close, the rename, the folder's fsync).
Afterwards the target holds the old contents or the new ones, whole, every
time, and the program did die of the kill.

The rows: the upgraders, ZOLT206's two configuration files, its directory
saves (the city list and a BBS directory, left with a changed tag), ZoltTool
both ways, a ZOLTGEN script, and the two files a dialing run writes
("LastCity.ice" when a city connects, "chain.scr" when a BBS answers), dialed
on the simulated world with its delays cut to a millisecond.

A run without a kill first gives the new contents and the moments: the calls
from the creation of the temporary file that first replaces the target to
the folder's fsync after its rename. Each killed run's trace shows the kill
at the moment it was aimed at. KILL9_KILLS (default 6) kills per row,
KILL9_SEED the random seed (printed), KILL9_JOBS (default 4) runs at once.
Skipped (exit 0 with a note) when strace is missing.
"""

import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
from collections import namedtuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, bin_path, until  # noqa: E402
from zoltfiles import (TEMP, ColorConfig, color_config, directory, entry, fast_world, read,  # noqa: E402
                       user_config)
from zoltsteps import MENU, PORT_NOTICE, make_configuration  # noqa: E402

UPGRADE_TEMP = "ZOLTTEMP.$$$"
BROWSER_KEYS = "[SP] = toggle queue tag"
DIAL_TIME = 60  # seconds at most for a dialing run on the fast world


CFG = user_config(user_id="old id", password="old password")
CLR = color_config(**dict.fromkeys(ColorConfig._fields[3:], 7))  # the list's columns light grey
OLD_DIR = bytes(random.Random(3).randrange(256) for _ in range(138 * 40))  # 40 version-3 records
MID_DIR = bytes([0xCE, 0]) + bytes(149) + bytes(random.Random(4).randrange(256) for _ in range(151 * 40))


def boards(*entries):
    """A dialing directory of (number, name, tagged) entries."""
    return directory(*(entry(number, name, tagged) for number, name, tagged in entries))


BOARDS = [("555-%04d" % (1000 + i), "Board number %d" % i, i % 2) for i in range(40)]
CITIES = boards(("CAPAL", "Palo Alto", 0), *[("Z%04d" % i, "City number %d" % i, 0) for i in range(39)])
ICE = b"".join(("%-14s %-30s 8N1 Never None  None        \r\n" % (n, name)).encode() for n, name, _ in BOARDS)
QUIET_SCRIPT = b"".join(b"; Quiet Harbor's login, line %04d\r\n" % i for i in range(160))  # three copy blocks


class Killed(Exception):
    """The program died (of the injected kill) before the screen came."""


def wait(s, text, timeout=10):
    """Waits for text on the screen; Killed when the program ends first."""
    try:
        until(lambda: not s.alive() or text in s.capture(), repr(text), timeout)
    except AssertionError:
        raise AssertionError("no %r on the screen:\n%s" % (text, s.capture())) from None
    if not s.alive():
        raise Killed(text)


def press(s, text, *keys):
    """Waits for text, then sends the keys (tmux key names, or literal text
    in a list)."""
    wait(s, text)
    for key in keys:
        s.send_text(key[0]) if isinstance(key, list) else s.send(key)


def leave(s):
    """From the port's notice: the menu's E ends the program."""
    press(s, PORT_NOTICE, "Space")
    press(s, MENU, ["E"])


def cfg_editor(s):
    """zolt206 -I: the notice, the editor on the defaults, Esc saves."""
    press(s, "press any key to create", "Space")
    press(s, "Enter number to change (ESC to quit):", "Escape")
    leave(s)


def colour_editor(s):
    """zolt206: the port's notice, the menu's O, Esc saves."""
    press(s, PORT_NOTICE, "Space")
    press(s, MENU, ["O"])
    press(s, "Window Title", "Escape")
    until(lambda: not s.alive() or "Window Title" not in s.capture(), "the menu again")
    s.send_text("E")


def browser(menu_key, *to_list):
    """zolt206: the menu's key, the steps to the list, Space changes the first
    entry's tag, Esc saves the directory."""
    def keys(s):
        press(s, PORT_NOTICE, "Space")
        press(s, MENU, [menu_key])
        for step in to_list:
            press(s, *step)
        press(s, BROWSER_KEYS, "Space", "Escape")
        press(s, MENU, ["E"])
    return keys


def zolttool(choice, source, destination):
    """ZoltTool: a conversion from the menu, each name typed before the
    suggested extension, then Exit."""
    def keys(s):
        press(s, "ZOLT Tool", [choice])
        press(s, "Enter file names:")
        for name in (source, destination):
            s.send("IC")
            s.send_text(name)
            s.send("Enter")
        until(lambda: not s.alive() or "Enter file names:" not in s.capture(), "the conversion's end")
        press(s, "ZOLT Tool", ["E"])
    return keys


def zoltgen(s):
    """ZOLTGEN: the editor at its start (Esc), then Procomm Plus's 2400 baud
    script that dials itself, ZOLT-24.ASP."""
    press(s, "Enter number to change (ESC to quit):", "Escape")
    press(s, "Generate a script", ["G"])
    press(s, "1 - Procomm+", ["1"])
    press(s, "(2)400 baud script?", ["2"])
    press(s, "connect message", ["CONNECT 2400"], "Enter")
    press(s, "or do the dialup (I)tself?", ["I"])
    press(s, "will have the name ZOLT-24.ASP.", "Enter")
    press(s, "5 - Telix", ["E"])
    press(s, "Generate a script", ["E"])


def dial_quiet_harbor(s):
    """zolt206 -D -C on the line's first start: the last city's countdown
    stopped, the question's D dials Telenet at 2400, the City Dialer reaches
    CAPAL and its BBS Dialer Quiet Harbor BBS, whose answer ends the program
    with the line up."""
    press(s, "Returning to BBS dialer for city", "Space")
    press(s, 'Press "D"', ["D"])
    press(s, "(2)400", ["2"])
    wait(s, "City Dialer", DIAL_TIME)
    press(s, "Palo Alto", "Enter")
    wait(s, "BBS Dialer, City Code: CAPAL", DIAL_TIME)
    s.send("Enter")
    try:
        until(lambda: not s.alive(), "the end after the answer", DIAL_TIME)
    except AssertionError:
        raise AssertionError("the program did not end after the answer:\n" + s.capture()) from None


# name, program and arguments, files before, keys (None: no terminal), the
# file replaced, its temporary file, the line (ZOLT206_COM1).
Row = namedtuple("Row", "name argv files keys target temp line")


def rows(defaults, world):
    """The table; defaults are ZOLT206.CFG and ZOLT206.CLR as the editors make
    them (the account the simulated world knows), world the fast world."""
    no_line = "/nonexistent"
    evening = dict(defaults, **{
        "CITY.LIS": boards(("CAPAL", "Palo Alto", 1)),
        "CAPAL-1.206": directory(entry("555-0142", "Quiet Harbor BBS", 1, script="QUIET.ASP")),
        "QUIET.ASP": QUIET_SCRIPT, "LastCity.ice": b"TXDAL\r\n", "chain.scr": b"an older board's script\r\n"})
    dial = ["zolt206", "-D", "-C"]
    return [
        Row("oldlift", ["oldlift", "SRC.OLD", "DST.206"], {"SRC.OLD": OLD_DIR, "DST.206": b"old"}, None,
            "DST.206", UPGRADE_TEMP, no_line),
        Row("midlift", ["midlift", "SRC.206", "DST.206"], {"SRC.206": MID_DIR, "DST.206": b"old"}, None,
            "DST.206", UPGRADE_TEMP, no_line),
        Row("zolt206 ZOLT206.CFG", ["zolt206", "-I"], {"ZOLT206.CFG": CFG, "ZOLT206.CLR": CLR}, cfg_editor,
            "ZOLT206.CFG", TEMP, no_line),
        Row("zolt206 ZOLT206.CLR", ["zolt206"], {"ZOLT206.CFG": CFG, "ZOLT206.CLR": CLR + b"longer"},
            colour_editor, "ZOLT206.CLR", TEMP, no_line),
        Row("zolt206 CITY.LIS", ["zolt206"], dict(defaults, **{"CITY.LIS": CITIES}), browser("C"),
            "CITY.LIS", TEMP, no_line),
        Row("zolt206 CAPAL-1.206", ["zolt206"], dict(defaults, **{"CITY.LIS": CITIES, "CAPAL-1.206": boards(*BOARDS)}),
            browser("B", ("Press Enter to select highlighted choice", "Enter")), "CAPAL-1.206", TEMP, no_line),
        Row("zolttool CITY.ICE", ["zolttool"], {"CITY.206": boards(*BOARDS), "CITY.ICE": b"old\r\n"},
            zolttool("1", "CITY", "CITY"), "CITY.ICE", TEMP, no_line),
        Row("zolttool NEW.206", ["zolttool"], {"CITY.ICE": ICE, "NEW.206": b"old"},
            zolttool("2", "CITY", "NEW"), "NEW.206", TEMP, no_line),
        Row("zoltgen ZOLT-24.ASP", ["zoltgen"], dict(defaults, **{"ZOLT-24.ASP": b"old script\r\n"}), zoltgen,
            "ZOLT-24.ASP", TEMP, no_line),
        Row("zolt206 LastCity.ice", dial, evening, dial_quiet_harbor, "LastCity.ice", TEMP, "sim:" + world),
        Row("zolt206 chain.scr", dial, evening, dial_quiet_harbor, "chain.scr", TEMP, "sim:" + world),
    ]


def traced(folder, argv, target, temp, inject=None):
    trace = os.path.join(folder, "..", os.path.basename(folder) + ".trace")
    command = ["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=%file,%desc",
               "-P", os.path.join(folder, temp), "-P", os.path.join(folder, target), "-P", folder]
    if inject:
        command += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
    return command + [os.path.abspath(bin_path(argv[0]))] + argv[1:], trace


def ended(pid):
    """Has the process exited? (tmux does not always reap the program of a
    pane, nor tell its status, so the process is looked at itself.)"""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (FileNotFoundError, ProcessLookupError):
        return True


def stop(s):
    """Ends the traced program of a session that went wrong, so that neither
    it nor strace outlives the test; returns what the program was doing (its
    state and kernel wait channel, and the trace's last lines)."""
    try:
        with open("/proc/%d/task/%d/children" % (s.pid(), s.pid())) as f:
            children = f.read().split()
    except (FileNotFoundError, ProcessLookupError):
        return "strace has ended"
    states = []
    for child in children:
        try:
            with open("/proc/%s/stat" % child) as f, open("/proc/%s/wchan" % child) as g:
                states.append("%s: state %s, waiting in %s" % (child, f.read().rsplit(")", 1)[1].split()[0], g.read()))
        except (FileNotFoundError, ProcessLookupError):
            pass
        os.kill(int(child), signal.SIGKILL)
    return "; ".join(states)


def run(folder, row, inject=None):
    """Runs the row once in a fresh folder; returns the trace's lines and
    whether the program died of SIGKILL."""
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    for file, data in row.files.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data)
    command, trace = traced(folder, row.argv, row.target, row.temp, inject)
    env = {"ASAN_OPTIONS": "detect_leaks=0", "ZOLT206_COM1": row.line, "ZOLT206_SOUND": "off"}
    if row.keys is None:
        subprocess.run(command, cwd=folder, env=dict(os.environ, **env), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
    else:
        with Session(command, cwd=folder, env=env) as s:
            try:
                try:
                    row.keys(s)  # to the program's end
                except Killed:
                    assert inject, row.name + ": the program died unkilled:\n" + s.capture()
                until(lambda: ended(s.pid()), row.name + ": strace's end (the trace whole)", 20)
            except AssertionError as e:
                doing = stop(s)
                with open(trace) as f:
                    tail = f.read().splitlines()[-5:]
                raise AssertionError("%s\nthe program: %s\nthe trace ends:\n%s" % (e, doing, "\n".join(tail))) from None
            except BaseException:
                stop(s)
                raise
    with open(trace) as f:
        lines = f.read().splitlines()
    return lines, any(line.endswith("+++ killed by SIGKILL +++") for line in lines)


def call_of(line):
    """The system call a trace line shows, or None (signals, exits)."""
    if "(" not in line or "+++" in line or "---" in line:
        return None
    return line.split("(", 1)[0].split()[-1]


def counted(lines):
    """(system call, its count so far, line) for every call of the trace:
    strace's fault injection counts them the same way."""
    calls, counts = [], {}
    for line in lines:
        call = call_of(line)
        if call:
            counts[call] = counts.get(call, 0) + 1
            calls.append((call, counts[call], line))
    return calls


def moments(lines, target, temp):
    """(system call, its count so far) for every call of the first
    replacement of target: from the temporary file's creation before the
    rename over target, through the rename, to the close of the folder after
    its fsync. These are the places where a kill can land."""
    calls = counted(lines)
    temp_name, target_name = "/" + temp + '"', "/" + target + '"'
    rename = next((i for i, (call, _, line) in enumerate(calls)
                   if call.startswith("rename") and temp_name in line and target_name in line), None)
    if rename is None:
        return []
    start = max(i for i, (call, _, line) in enumerate(calls[:rename])
                if call in ("openat", "open", "creat") and temp_name in line and "O_CREAT" in line)
    fsync = next((i for i in range(rename, len(calls)) if calls[i][0] == "fsync"), rename)
    end = next((i for i in range(fsync, len(calls)) if calls[i][0] == "close"), fsync)
    return [(call, count) for call, count, _ in calls[start:end + 1]]


def contents(folder, row):
    return read(os.path.join(folder, row.target))


def reference(top, row):
    """The run without a kill: the new contents and the moments."""
    folder = os.path.join(top, row.name.replace(" ", "_") + ".ref")
    lines, killed = run(folder, row)
    assert not killed, row.name + ": died in the run without a kill"
    new = contents(folder, row)
    assert new != row.files[row.target], row.name + ": the save changed nothing"
    places = moments(lines, row.target, row.temp)
    assert places, row.name + ": no replacement seen in the trace:\n" + "\n".join(lines[-20:])
    return new, places


def killed_run(top, row, number, place, new):
    """One run killed at place; "old" or "new", what the target holds."""
    folder = os.path.join(top, "%s.%d" % (row.name.replace(" ", "_"), number))
    lines, killed = run(folder, row, place)
    now = contents(folder, row)
    old = row.files[row.target]
    where = "%s killed at %s #%d" % (row.name, place[0], place[1])
    assert killed, where + ": the kill did not land"
    last = counted(lines)[-1]
    assert last[:2] == place, where + ": the kill landed at " + last[2]
    assert now in (old, new), "%s: %d bytes, neither old nor new" % (where, len(now))
    shutil.rmtree(folder, ignore_errors=True)
    return "old" if now == old else "new"


def main():
    if not shutil.which("strace"):
        print("skipped: strace is not installed")
        return
    seed = int(os.environ.get("KILL9_SEED", random.SystemRandom().randrange(1 << 30)))
    kills = int(os.environ.get("KILL9_KILLS", "6"))
    jobs = int(os.environ.get("KILL9_JOBS", "4"))
    rng = random.Random(seed)
    print("seed", seed)
    with tempfile.TemporaryDirectory() as top, concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        defaults = os.path.join(top, "defaults")
        os.mkdir(defaults)
        make_configuration(defaults)
        world = os.path.join(top, "fast.toml")
        fast_world(world)
        table = rows({name: read(os.path.join(defaults, name)) for name in ("ZOLT206.CFG", "ZOLT206.CLR")}, world)
        refs = [pool.submit(reference, top, row) for row in table]
        runs = []
        for row, ref in zip(table, refs):
            new, places = ref.result()
            runs.append([pool.submit(killed_run, top, row, n, rng.choice(places), new) for n in range(kills)])
        for row, ref, futures in zip(table, refs, runs):
            outcomes = [f.result() for f in futures]
            print("ok: %s, %d moments, %d kills: old %d, new %d" % (
                row.name, len(ref.result()[1]), kills, outcomes.count("old"), outcomes.count("new")))
    print("ok: %d kills, every target old or new and whole" % (kills * len(table)))


if __name__ == "__main__":
    main()
