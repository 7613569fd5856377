"""What the pcpsim peer tests share: pcpsim started on a free port, its log
read line by line, a modem command answered, its wake-ups counted, a check
that says what held."""
import glob
import queue
import subprocess
import sys
import threading
import time

WAIT = 30  # seconds at most for anything to happen
QUIET = 2.0  # seconds of nothing happening looked at
MOST_WAKEUPS = 3  # in QUIET; a sleep that polls on a timer wakes some 20 times


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


class Pcpsim:
    """pcpsim on 127.0.0.1 at a free port, with more arguments; it ends by
    itself after two minutes."""

    def __init__(self, program, *arguments, preexec_fn=None):
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--lifetime", "120", *arguments],
            stdout=subprocess.PIPE, text=True, preexec_fn=preexec_fn)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        banner = self.next_line()
        if "127.0.0.1:" not in banner:
            self.stop()
            sys.exit("pcpsim did not start: " + banner)
        self.port = int(banner.split("127.0.0.1:")[1].split()[0])
        self.url = "rfc2217://127.0.0.1:%d" % self.port

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self):
        """The next line of its log; empty when none comes in time."""
        try:
            return self.lines.get(timeout=WAIT)
        except queue.Empty:
            return ""

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)


def answered(port, command):
    """Whether the modem answers command (bytes) with OK on a pyserial port."""
    port.write(command)
    seen = b""
    deadline = time.monotonic() + WAIT
    while b"OK" not in seen and time.monotonic() < deadline:
        seen += port.read(64)
    return b"OK" in seen


def wakeups(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(status) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def wakeups_while_quiet(pid):
    time.sleep(0.5)  # what was under way ends
    before = wakeups(pid)
    time.sleep(QUIET)
    return wakeups(pid) - before
