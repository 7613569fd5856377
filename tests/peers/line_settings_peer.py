#!/usr/bin/python3
"""zolt206 started on an RFC 2217 server (pyserial's PortManager over a fake
port, in this process): the configured speed and format (1200 bit/s, 8N2)
are in the server's log before the main menu's first frame reaches the
terminal. The server takes what zolt206 sent before each read of the
terminal, so its log then holds all that was sent before the frame.

    line_settings_peer.py ZOLT206"""

import os
import pty
import select
import socket
import struct
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import rfc2217_fake_port  # noqa: E402
import serial.rfc2217  # noqa: E402
from zoltfiles import color_config, user_config, write  # noqa: E402

MENU = b"ZOLT206 Main Menu"
WAIT = 30  # seconds at most for the menu


def check(condition, what):
    if not condition:
        sys.exit("failed: " + what)
    print("ok:", what)


def start(program, folder, url):
    """program on a new 80x25 pseudo-terminal in folder, COM1 at url."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(ZOLT206_COM1=url, ZOLT206_SOUND="off", TERM="xterm-256color")
        os.execv(program, [program])
    import fcntl
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def serve(client, manager):
    """Takes what the client has sent so far."""
    try:
        while data := client.recv(65536):
            b"".join(manager.filter(data))
    except BlockingIOError:
        pass


def until_menu(fd, client, manager):
    """Serves the line and reads the terminal until the menu's first frame
    is there; before each read of the terminal the server takes what the
    client sent, so that its log holds all that came before that frame."""
    shown = b""
    end = time.monotonic() + WAIT
    while MENU not in shown and time.monotonic() < end:
        ready = select.select([fd, client], [], [], 0.05)[0]
        serve(client, manager)
        manager.check_modem_lines()
        if fd in ready:
            try:
                shown += os.read(fd, 65536)
            except OSError:
                break
    return MENU in shown


def main():
    program = os.path.abspath(sys.argv[1])
    log = []
    rfc2217_fake_port.report = log.append
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with tempfile.TemporaryDirectory(prefix="zolt206-peer-") as folder:
        write(os.path.join(folder, "ZOLT206.CFG"), user_config(baud=1200, data_stop_parity="8N2"))
        write(os.path.join(folder, "ZOLT206.CLR"), color_config())
        pid, fd = start(program, folder, "rfc2217://127.0.0.1:%d" % listener.getsockname()[1])
        try:
            listener.settimeout(WAIT)
            client, _ = listener.accept()
            client.setblocking(False)
            manager = serial.rfc2217.PortManager(rfc2217_fake_port.FakePort(), rfc2217_fake_port.Connection(client))
            check(until_menu(fd, client, manager), "the main menu is drawn")
            settings = [line for line in log if line.split()[0] in ("baudrate", "bytesize", "parity", "stopbits")]
            check(settings[-4:] == ["baudrate 1200", "bytesize 8", "parity N", "stopbits 2"],
                  "the server has 1200 bit/s 8N2 before the menu's first frame: %s" % settings)
        finally:
            os.kill(pid, 15)
            os.waitpid(pid, 0)
            os.close(fd)


if __name__ == "__main__":
    main()
