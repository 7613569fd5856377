#!/usr/bin/python3
"""Writes apps/zolt206.order: the functions of zolt206 that run from its
start to the settled main menu on the built-in world (in a folder of a
first start and in one of the demo's files), one mangled name a line,
sorted. The release link (lld) places them side by side, so that the
pages the kernel maps around each one touched (64 KiB at a time) hold the
code that runs rather than code that never does: less memory in the menu,
fewer page faults at the start.

Run it on a release build after changes to what the start-up runs:

    tests/bench/startup_order.py build-bench/bin

A name that no longer exists is skipped by the linker; one that is missing
only costs a page. callgrind (valgrind) records the functions.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from tmux_control import Pane  # noqa: E402
from zoltsteps import MENU, make_configuration  # noqa: E402

ORDER = os.path.join(HERE, "..", "..", "apps", "zolt206.order")


def functions_run(exe, folder):
    """The mangled names of exe's own functions that ran until its menu."""
    out = os.path.join(folder, "callgrind.out")
    with Pane(folder, {"HOME": folder, "ZOLT206_COM1": "sim:", "ZOLT206_SOUND": "off"}) as pane:
        pane.start_ms(["valgrind", "--tool=callgrind", "--demangle=no", "--log-file=/dev/null",
                       "--callgrind-out-file=" + out, exe], settle=2.0, timeout=120.0)
        if MENU not in "\n".join(pane.screen()):
            raise SystemExit("zolt206 did not reach its main menu:\n" + "\n".join(pane.screen()))
        os.kill(pane.pid(), signal.SIGTERM)
        for _ in range(300):
            if os.path.exists(out) and os.path.getsize(out) > 0 and pane_ended(pane):
                break
            time.sleep(0.1)
    report = subprocess.run(["callgrind_annotate", "--threshold=100", out],
                            capture_output=True, text=True, check=True).stdout
    own = re.compile(r"^\s*[\d,]+ \([ \d.]+%\)\s+(?:\S*:)?(\S+) \[" + re.escape(exe) + r"\]$")
    names = {m.group(1) for line in report.splitlines() if (m := own.match(line))}
    return sorted(n for n in names if not n.startswith("0x"))  # code without a symbol (the PLT)


def pane_ended(pane):
    return pane.command("display -p -t main '#{pane_dead}'")[0] == "1"


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    bin_dir = os.path.abspath(sys.argv[1])
    exe = os.path.join(bin_dir, "zolt206")
    names = set()
    # A first start's files, and the demo's (a city list, directories).
    with tempfile.TemporaryDirectory(prefix="zolt-order-") as folder:
        make_configuration(folder, exe)
        names.update(functions_run(exe, folder))
    with tempfile.TemporaryDirectory(prefix="zolt-order-") as folder:
        subprocess.run([os.path.join(bin_dir, "..", "tools", "zolt_demo_data"), folder], check=True)
        names.update(functions_run(exe, folder))
    names = sorted(names)
    if len(names) < 100:
        raise SystemExit(f"only {len(names)} functions recorded: is {exe} a release build with symbols?")
    with open(ORDER, "w") as f:
        f.write("\n".join(names) + "\n")
    print(f"{len(names)} functions written to {os.path.relpath(ORDER)}")


if __name__ == "__main__":
    main()
