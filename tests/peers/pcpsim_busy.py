#!/usr/bin/python3
"""pcpsim with one line: a client beyond it is told that the lines are busy
(on its connection and in pcpsim's log); a client that never says anything
is dropped after the quiet limit, and the line serves pyserial's RFC 2217
client again, past the limit. A burst of clients far beyond the backlog
and the lines is let in at once: each is served or told that the lines are
busy. A client for which pcpsim has no file
descriptor left is told the same (rather than left queued, the listening
socket ready and the loop spinning), and later clients are served. A
client that floods the line does not hold off SIGTERM. Values
of --max-lines and --quiet-limit out of their bounds are refused with their
range.

Usage: pcpsim_busy.py PCPSIM
"""
import resource
import selectors
import socket
import subprocess
import sys
import threading
import time

import serial

from pcpsim_common import WAIT, Pcpsim, answered, check, connect


def read_to_end(sock):
    """What comes until the server closes; what came when it does not."""
    data = b""
    try:
        while chunk := sock.recv(4096):
            data += chunk
    except socket.timeout:
        pass
    return data


BAD_VALUES = [  # arguments, what pcpsim says
    (["--max-lines", "0"], "bad value for --max-lines: 0 (a whole number from 1 to 1000)"),
    (["--max-lines", "1e30"], "bad value for --max-lines: 1e30 (a whole number from 1 to 1000)"),
    (["--max-lines", "2.5"], "bad value for --max-lines: 2.5 (a whole number from 1 to 1000)"),
    (["--quiet-limit", "-1"], "bad value for --quiet-limit: -1 (a number from 0 to 1000000000)"),
    (["--quiet-limit", "inf"], "bad value for --quiet-limit: inf (a number from 0 to 1000000000)"),
    (["--quiet-limit", "2s"], "bad value for --quiet-limit: 2s (a number from 0 to 1000000000)"),
    (["--quiet-limit"], "--quiet-limit needs a value"),
]


def refuses_bad_values(program):
    for arguments, message in BAD_VALUES:
        run = subprocess.run([program, *arguments], capture_output=True, text=True, timeout=WAIT)
        check(run.returncode == 2 and message in run.stderr, f"{' '.join(arguments)}: {run.stderr.strip()}")


def out_of_descriptors(program):
    limit = 16  # a few clients' worth
    sim = Pcpsim(program, "--max-lines", "100",
                 preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, 4 * limit)))
    try:
        served = []
        for _ in range(limit):
            sock, first = connect(sim.port)
            if not first.startswith(b"\xff"):
                break
            served.append(sock)
        check(b"All lines are busy" in first + read_to_end(sock),
              f"with {len(served)} clients and no descriptor left, the next is told that the lines are busy")
        log = sim.next_line()
        check(log.startswith("pcpsim: refused 127.0.0.1:") and log.endswith(": no file descriptor left for it"),
              "the refusal is logged: " + log)
        # Room again before a client leaves: the test build's sanitizers need
        # descriptors of their own to check what a line's end destroys.
        resource.prlimit(sim.process.pid, resource.RLIMIT_NOFILE, (4 * limit, 4 * limit))
        served.pop().close()
        port = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
        check(answered(port, b"AT\r"), "with descriptors to spare again, the next client is served")
        port.close()
    finally:
        sim.stop()


def burst(program, clients=400, lines=100):
    """clients connect at once, far more than the old backlog of 16 and more
    refused than are kept to linger; each opens as RFC 2217 clients do and
    keeps its connection. Every one hears the Telnet negotiation or the busy
    line."""
    sim = Pcpsim(program, "--max-lines", str(lines))
    selector = selectors.DefaultSelector()
    heard = [b""] * clients
    sockets = []
    try:
        for i in range(clients):
            sock = socket.socket()
            sock.setblocking(False)
            sock.connect_ex(("127.0.0.1", sim.port))
            selector.register(sock, selectors.EVENT_WRITE, i)
            sockets.append(sock)
        waiting, deadline = clients, time.monotonic() + WAIT
        while waiting and time.monotonic() < deadline:
            for key, events in selector.select(0.5):
                sock, i = key.fileobj, key.data
                try:
                    if events & selectors.EVENT_WRITE:
                        sock.send(b"\xff\xfb\x2c")  # WILL COM-PORT-OPTION
                        selector.modify(sock, selectors.EVENT_READ, i)
                        continue
                    chunk = sock.recv(4096)
                except OSError as e:
                    chunk = b""
                    heard[i] += repr(e).encode()
                heard[i] += chunk
                if not chunk or heard[i].startswith(b"\xff") or b"All lines are busy" in heard[i]:
                    selector.unregister(sock)
                    waiting -= 1
        negotiated = sum(h.startswith(b"\xff") for h in heard)
        busy = sum(b"All lines are busy; try again later.\r\n" in h for h in heard)
        check(negotiated == lines and busy == clients - lines,
              f"{clients} clients at once on {lines} lines: {negotiated} get the negotiation, {busy} the busy line")
    finally:
        for sock in sockets:
            sock.close()
        sim.stop()


def flood(sock):
    try:
        while True:
            sock.sendall(b"x" * 4096)
    except OSError:
        pass  # pcpsim has gone


def stops_in_a_flood(program):
    sim = Pcpsim(program)
    sock, _ = connect(sim.port)
    threading.Thread(target=flood, args=(sock,), daemon=True).start()
    time.sleep(1)  # its socket is never without bytes to read now
    sim.process.terminate()
    try:
        code = sim.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        sim.process.kill()
        code = "none: it went on"
    check(code == 0, f"SIGTERM ends pcpsim while a client floods it (exit code {code})")
    sock.close()


def main():
    refuses_bad_values(sys.argv[1])
    burst(sys.argv[1])
    stops_in_a_flood(sys.argv[1])
    out_of_descriptors(sys.argv[1])
    sim = Pcpsim(sys.argv[1], "--max-lines", "1", "--quiet-limit", "2")
    try:
        silent = socket.create_connection(("127.0.0.1", sim.port), timeout=WAIT)  # takes the line, says nothing
        time.sleep(0.5)
        refused = socket.create_connection(("127.0.0.1", sim.port), timeout=WAIT)
        refused.sendall(b"\xff\xfb\x2c")  # WILL COM-PORT-OPTION, as RFC 2217 clients open
        check(b"All lines are busy; try again later.\r\n" in read_to_end(refused),
              "a client beyond --max-lines is told that the lines are busy")
        log = sim.next_line()
        check(log.startswith("pcpsim: refused 127.0.0.1:") and log.endswith(": all lines are busy (1 in use)"),
              "the refusal is logged: " + log)

        read_to_end(silent)  # the server closes it after the quiet limit
        log = sim.next_line()
        check(log.startswith("pcpsim: dropped 127.0.0.1:") and log.endswith(": it sent nothing for 2 s"),
              "a silent client is dropped and logged: " + log)

        port = serial.serial_for_url(sim.url, baudrate=2400, timeout=0.1)
        check(answered(port, b"AT\r"), "the freed line serves the next client")
        time.sleep(3)  # past the quiet limit: a client that has spoken stays
        check(answered(port, b"AT\r"), "a client that has spoken is kept past the quiet limit")
        port.close()
    finally:
        sim.stop()


if __name__ == "__main__":
    main()
