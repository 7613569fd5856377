"""A program in a tmux pane of 80x25, driven through tmux's control mode: each
command's reply comes back on the same pipe at once, so the screen can be
read every millisecond or so without starting a tmux client each time.

    with Pane(cwd, env) as p:
        ms = p.start_ms(["picocom", "/dev/pts/3"])  # start to the settled screen
        p.pid()                                     # the program's process
"""

import os
import select
import shlex
import subprocess
import tempfile
import time

CONFIG = "set -g status off\nset -g remain-on-exit on\nset -g default-terminal tmux-256color\n"


class Pane:
    def __init__(self, cwd, env):
        self.folder = tempfile.mkdtemp(prefix="zolt-bench-tmux-")
        config = os.path.join(self.folder, "tmux.conf")
        with open(config, "w") as f:
            f.write(CONFIG)
        self.args = ["tmux", "-u", "-L", "zolt-bench-" + os.path.basename(self.folder), "-f", config]
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("TMUX")}
        self.env["LC_ALL"] = "C.UTF-8"
        pane_env = []
        for key, value in {"LC_ALL": "C.UTF-8", **env}.items():
            pane_env += ["-e", f"{key}={value}"]
        subprocess.run(self.args + ["new-session", "-d", "-s", "main", "-x", "80", "-y", "25",
                                    "-c", cwd, *pane_env, "exec sleep 1000"], env=self.env, check=True)
        self.client = subprocess.Popen(self.args + ["-C", "attach", "-t", "main"], env=self.env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""
        self._reply()  # to the attach itself
        self.command("refresh-client -C 80,25")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(self.args + ["kill-server"], env=self.env, capture_output=True)
        self.client.wait()
        for name in os.listdir(self.folder):
            os.unlink(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def _line(self):
        while b"\n" not in self.pending:
            if not select.select([self.client.stdout], [], [], 10)[0]:
                raise TimeoutError("tmux did not answer")
            self.pending += os.read(self.client.stdout.fileno(), 65536)
        line, self.pending = self.pending.split(b"\n", 1)
        return line

    def _reply(self):
        while not self._line().startswith(b"%begin"):
            pass  # notifications: %output and the like
        lines = []
        while not (line := self._line()).startswith((b"%end", b"%error")):
            lines.append(line.decode(errors="replace"))
        return lines

    def command(self, line):
        """A tmux command; its output lines."""
        self.client.stdin.write(line.encode() + b"\n")
        return self._reply()

    def screen(self):
        return self.command("capture-pane -p -t main")

    def pid(self):
        return int(self.command("display -p -t main '#{pane_pid}'")[0])

    def send(self, *keys):
        self.command("send-keys -t main " + shlex.join(keys))

    def start_ms(self, argv, settle=1.0, timeout=10.0):
        """Starts argv in the pane; milliseconds from the start to the first
        moment its screen was the one it keeps for settle seconds."""
        self.screen()
        started = time.monotonic()
        self.command("respawn-pane -k -t main " + shlex.quote("exec " + shlex.join(argv)))
        shown, changed = self.screen(), time.monotonic()
        while time.monotonic() - changed < settle:
            if time.monotonic() - started > timeout:
                raise TimeoutError(f"{argv[0]}'s screen did not settle:\n" + "\n".join(shown))
            now = self.screen()
            if now != shown:
                shown, changed = now, time.monotonic()
        return (changed - started) * 1000
