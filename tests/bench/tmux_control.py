"""A program in a tmux pane of 80x25, driven through tmux's control mode: each
command's reply comes back on the same pipe at once, so the screen can be
read every millisecond or so without starting a tmux client each time.

    with Pane(cwd, env) as p:
        ms = p.start_ms(["picocom", "/dev/pts/3"])  # start to the settled screen
        p.pid()                                     # the program's process
"""

import os
import queue
import shlex
import subprocess
import tempfile
import threading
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
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        # tmux's output is read all the time, so that the pane's output never
        # waits on this script; command replies go to the queue.
        self.replies = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self._reply()  # to the attach itself
        self.command("refresh-client -C 80,25")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        subprocess.run(self.args + ["kill-server"], env=self.env, capture_output=True)
        self.client.stdin.close()
        self.client.wait()
        self.reader.join()
        for name in os.listdir(self.folder):
            os.unlink(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def _read(self):
        """Puts each reply (between %begin and %end) on the queue as a list
        of lines; notifications such as %output are dropped."""
        reply = None
        for line in self.client.stdout:
            if line.startswith(b"%begin"):
                reply = []
            elif line.startswith((b"%end", b"%error")) and reply is not None:
                self.replies.put(reply)
                reply = None
            elif reply is not None:
                reply.append(line.rstrip(b"\n").decode(errors="replace"))

    def _reply(self):
        try:
            return self.replies.get(timeout=10)
        except queue.Empty:
            raise TimeoutError("tmux did not answer") from None

    def command(self, line):
        """A tmux command; its output lines."""
        self.client.stdin.write(line.encode() + b"\n")
        self.client.stdin.flush()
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
