#!/usr/bin/python3
"""pcpsim with one line: a client beyond it is told that the lines are busy
(on its connection and in pcpsim's log); a client that never says anything
is dropped after the quiet limit, and the line serves pyserial's RFC 2217
client again, past the limit.

Usage: pcpsim_busy.py PCPSIM
"""
import socket
import sys
import time

import serial

from pcpsim_common import WAIT, Pcpsim, answered, check


def read_to_end(sock):
    data = b""
    while chunk := sock.recv(4096):
        data += chunk
    return data


def main():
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
