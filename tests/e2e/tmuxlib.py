"""Drive a program in a detached tmux session of exactly 80x25, for the
end-to-end tests.

Each Session has its own tmux server (a socket of its own, so tests run in
parallel) and its own configuration file: no status line, and panes kept
after their program ends (remain-on-exit) so that the last screen and the
exit status stay readable. The pane's terminal is tmux-256color with UTF-8.

    import os, sys
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from tmuxlib import Session, bin_path

    with Session([bin_path("zolt206")], cwd=folder, env={"ZOLT206_COM1": "sim:"}) as s:
        s.wait_for("ZOLT206 Main Menu")      # AssertionError with the screen on time-out
        s.send("Down", "Down")               # tmux key names: Enter Escape F1 Up PPage NPage BSpace
        s.send_text("E")                     # literal text
        assert s.wait_exit() == 0            # exit status (128 + n when signal n ended it;
                                             # AssertionError when it does not end)
        screen = s.capture()                 # the 25 lines of the pane, as text
        s.row(1)                             # one line (1-based)

until(lambda: cond, "what", timeout) polls any condition the same way.
Other calls: s.send_hex("1b", "4f", "50") sends raw bytes, s.resize(cols, rows),
s.wait_gone("text"), s.wait_for_line("text") (a whole row is the text),
s.wait_screen(lambda screen: cond, "what") (any condition on the screen),
s.alive(), s.pid() (the pane's process), s.child_pid() (the program a shell
session started), s.terminal_state() ({"alternate", "cursor", "keypad"}: is
the pane on the alternate screen, is the cursor shown, is the keypad in
application mode). Session.shell("stty -g >a; prog;
echo exit=$?", ...) runs a /bin/sh command line instead of an argument list.
The session ends with the with block (kill-server), or with s.close().
tmux sets TERM in the pane itself; for another terminal type use a shell
session: Session.shell(f'TERM=vt100 exec "{prog}"').

Run([program, ...], cwd=folder, env=..., ready="text") is a Session whose
shell notes the terminal's settings before and after the program and keeps
its exit status, standard output and standard error; run.ended() waits for
the program's end and gives them (Ended: status, stdout, stderr,
terminal_kept), run.program_pid() the program's process under the shell.

Programs: bin_path(name) is build/bin/name (ZOLT206_BIN_DIR), test_bin_path(name)
build/tests/name (ZOLT206_TEST_BIN_DIR). ctest sets both for tests added with
zolt_add_e2e in tests/e2e/CMakeLists.txt.
"""

import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import uuid
from collections import namedtuple

WIDTH, HEIGHT = 80, 25
DEFAULT_TIMEOUT = 10.0

CONFIG = """set -g status off
set -g remain-on-exit on
set -g default-terminal tmux-256color
set -g history-limit 1000
set -sg escape-time 10
"""


def until(done, what, timeout=DEFAULT_TIMEOUT):
    """Polls done() until it is true; AssertionError naming what on time-out."""
    deadline = time.monotonic() + timeout
    while not done():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def bin_path(name):
    return os.path.join(os.environ.get("ZOLT206_BIN_DIR", "build/bin"), name)


def test_bin_path(name):
    return os.path.join(os.environ.get("ZOLT206_TEST_BIN_DIR", "build/tests"), name)


class Session:
    """One program in its own tmux server."""

    def __init__(self, argv, cwd=None, env=None, width=WIDTH, height=HEIGHT):
        self._start("exec " + shlex.join([str(a) for a in argv]), cwd, env, width, height)

    @classmethod
    def shell(cls, command_line, cwd=None, env=None, width=WIDTH, height=HEIGHT):
        """A session running a /bin/sh command line."""
        s = cls.__new__(cls)
        s._start(command_line, cwd, env, width, height)
        return s

    def _start(self, command, cwd, env, width, height):
        self.socket = "zolt-e2e-" + uuid.uuid4().hex[:12]
        self.dir = tempfile.mkdtemp(prefix="zolt-tmux-")
        self.config = os.path.join(self.dir, "tmux.conf")
        with open(self.config, "w") as f:
            f.write(CONFIG)
        self._env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self._env["LC_ALL"] = "C.UTF-8"
        pane_env = {"LC_ALL": "C.UTF-8", "TERM": "tmux-256color"}
        pane_env.update(env or {})
        args = ["new-session", "-d", "-s", "main", "-x", str(width), "-y", str(height)]
        if cwd:
            args += ["-c", str(cwd)]
        for key, value in pane_env.items():
            args += ["-e", f"{key}={value}"]
        self.tmux(*args, "/bin/sh", "-c", command)

    # ---- tmux ----------------------------------------------------------------

    def tmux(self, *args, check=True):
        result = subprocess.run(
            ["tmux", "-u", "-L", self.socket, "-f", self.config, *args],
            env=self._env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "main", fmt).strip()

    # ---- input ---------------------------------------------------------------

    def send(self, *keys):
        """tmux key names: Enter, Escape, F1, Up, Down, PPage, NPage, C-c, ..."""
        self.tmux("send-keys", "-t", "main", *keys)

    def send_text(self, text):
        self.tmux("send-keys", "-t", "main", "-l", text)

    def send_hex(self, *hex_bytes):
        self.tmux("send-keys", "-t", "main", "-H", *hex_bytes)

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    # ---- output --------------------------------------------------------------

    def capture(self, escapes=False):
        """The visible pane as text, one line per row (with -e: SGR escapes)."""
        args = ["capture-pane", "-p", "-t", "main"] + (["-e"] if escapes else [])
        return self.tmux(*args)

    def row(self, n):
        lines = self.capture().split("\n")
        return lines[n - 1] if 0 < n <= len(lines) else ""

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until text is on the screen; returns the screen."""
        return self._wait(lambda screen: text in screen, f"{text!r} on the screen", timeout)

    def wait_for_line(self, text, timeout=DEFAULT_TIMEOUT):
        """Waits until a whole row, blanks around it aside, is text."""
        return self._wait(lambda screen: text in (line.strip() for line in screen.split("\n")),
                          f"a line {text!r} on the screen", timeout)

    def wait_screen(self, done, what, timeout=DEFAULT_TIMEOUT):
        """Waits until done(screen) is true; AssertionError naming what, with the screen."""
        return self._wait(done, what, timeout)

    def wait_gone(self, text, timeout=DEFAULT_TIMEOUT):
        return self._wait(lambda screen: text not in screen, f"{text!r} gone", timeout)

    def _wait(self, done, what, timeout):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.capture()
            if done(screen):
                return screen
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the screen:\n{screen}")
            time.sleep(0.05)

    # ---- the program -----------------------------------------------------------

    def pid(self):
        return int(self.display("#{pane_pid}"))

    def alive(self):
        return self.display("#{pane_dead}") != "1"

    def size(self):
        return tuple(int(v) for v in self.display("#{pane_width} #{pane_height}").split())

    def child_pid(self):
        """The first child of the pane's process (the program a shell session runs)."""
        pid = self.pid()
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else None

    def terminal_state(self):
        """The pane's terminal modes: alternate screen on, cursor shown, keypad mode."""
        values = self.display("#{alternate_on} #{cursor_flag} #{keypad_flag}").split()
        return dict(zip(("alternate", "cursor", "keypad"), (v == "1" for v in values)))

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; its exit status (128 + n for signal n).

        tmux knows the status once it has reaped the pane's process. Debian's
        tmux removes the pane's utmp entry when the pane's terminal closes by
        running a helper that it waits for with SIGCHLD set to default: a
        SIGCHLD from the pane's process in that moment is discarded and the
        process stays a zombie, with no status. A SIGCHLD sent to the server
        at each poll makes it reap what it missed."""
        server = int(self.display("#{pid}"))
        deadline = time.monotonic() + timeout
        while True:
            dead, status, sig = self.display(
                "#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}").split("|")
            if dead == "1" and (status or sig):
                return 128 + int(sig) if sig else int(status)
            if time.monotonic() > deadline:
                what = ("tmux never reported the program's exit status" if dead == "1"
                        else "the program did not end")
                raise AssertionError(f"{what}; the screen:\n{self.capture()}")
            os.kill(server, signal.SIGCHLD)
            time.sleep(0.05)

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


Ended = namedtuple("Ended", "status stdout stderr terminal_kept")


class Run:
    """A program started by a shell that notes the terminal's settings (stty
    -g) before and after it and keeps its exit status, standard output and
    standard error in files of its own (not in the program's folder). The
    shell then sleeps, so that the pane and its modes stay to be looked at.
    ready: a text to wait for on entering the with block; width and height:
    the pane's size. wrap(command) may put the program's command line (whose
    files are absolute paths) inside another, such as unshare's."""

    def __init__(self, argv, cwd=None, env=None, wrap=None, ready=None, width=WIDTH, height=HEIGHT):
        self.program = os.path.basename(str(argv[0]))
        self.ready = ready
        self.notes = tempfile.mkdtemp(prefix="zolt-run-")
        note = {name: shlex.quote(os.path.join(self.notes, name))
                for name in ("before", "after", "status", "stdout", "stderr")}
        run = (f"{shlex.join([str(a) for a in argv])} > {note['stdout']} 2> {note['stderr']}; "
               f"echo $? > {note['status']}")
        if wrap:
            run = wrap(run)
        command = (f"stty -g > {note['before']}; {run}; "
                   f"stty -g > {note['after']}.tmp; mv {note['after']}.tmp {note['after']}; sleep 60")
        self.session = Session.shell(command, cwd=cwd, env=env, width=width, height=height)

    def __enter__(self):
        if self.ready:
            self.session.wait_for(self.ready)
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self.session.close()
        shutil.rmtree(self.notes, ignore_errors=True)

    def _note(self, name):
        with open(os.path.join(self.notes, name)) as f:
            return f.read()

    def program_pid(self):
        """The program's process under the shell (and under a wrap's shells)."""
        def descendants(pid):
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = [int(c) for c in f.read().split()]
            return children + [d for c in children for d in descendants(c)]
        for pid in descendants(self.session.pid()):
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == self.program[:15]:
                    return pid
        raise AssertionError(f"no {self.program} process")

    def ended(self, timeout=20):
        """Waits for the shell after the program; Ended(exit status, standard
        output, standard error, terminal_kept: the settings as before, the
        normal screen and the cursor shown)."""
        until(lambda: os.path.exists(os.path.join(self.notes, "after")),
              f"the shell after {self.program}", timeout)
        state = self.session.terminal_state()
        kept = (self._note("before") == self._note("after") and not state["alternate"]
                and state["cursor"])
        return Ended(int(self._note("status")), self._note("stdout"), self._note("stderr"), kept)
