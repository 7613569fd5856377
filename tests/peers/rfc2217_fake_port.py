#!/usr/bin/python3
"""pyserial's RFC 2217 server (serial.rfc2217.PortManager) over a fake serial
port. It listens on 127.0.0.1 (a free port, printed as "port N"), serves one
client, and reports what the client does to the port, one line each:
"dtr True", "rts False", "break True", "baudrate 2400", "data 414243" (hex);
with --times each of these ends with " at " and the server's monotonic time
in seconds.
Lines on standard input change the port: "cd 1" / "cd 0" set the carrier,
"send 4142" sends bytes to the client; "close" ends the connection, "reset"
resets it (the server vanishes). It stops by itself after the client leaves
or after 60 seconds."""
import binascii
import select
import socket
import struct
import sys
import time

import serial.rfc2217


TIMES = "--times" in sys.argv[1:]


def report(text):
    if TIMES:
        text += " at {:.6f}".format(time.monotonic())
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class FakePort:
    """The attributes PortManager reads and sets; every change is reported."""

    def __init__(self):
        object.__setattr__(self, "cd", False)
        for name, value in (("dsr", True), ("cts", True), ("ri", False), ("dtr", False), ("rts", False),
                            ("break_condition", False), ("baudrate", 9600), ("bytesize", 8), ("parity", "N"),
                            ("stopbits", 1), ("xonxoff", False), ("rtscts", False)):
            object.__setattr__(self, name, value)

    def __setattr__(self, name, value):
        object.__setattr__(self, name, value)
        report("{} {}".format(name, value))

    def reset_input_buffer(self):
        pass

    def reset_output_buffer(self):
        pass


class Connection:
    """What PortManager writes to."""

    def __init__(self, sock):
        self.sock = sock

    def write(self, data):
        try:
            self.sock.sendall(data)
        except OSError:
            pass  # the client has gone


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    sys.stdout.write("port {}\n".format(listener.getsockname()[1]))
    sys.stdout.flush()
    listener.settimeout(30)
    client, _ = listener.accept()
    port = FakePort()
    manager = serial.rfc2217.PortManager(port, Connection(client))
    end = time.time() + 60
    while time.time() < end:
        ready, _, _ = select.select([client, sys.stdin], [], [], 0.05)
        if client in ready:
            data = client.recv(4096)
            if not data:
                break
            payload = b"".join(manager.filter(data))
            if payload:
                report("data " + binascii.hexlify(payload).decode())
        if sys.stdin in ready:
            line = sys.stdin.readline().split()
            if not line:
                break
            if line[0] == "cd":
                object.__setattr__(port, "cd", line[1] == "1")
            elif line[0] == "send":
                client.sendall(b"".join(manager.escape(binascii.unhexlify(line[1]))))
            elif line[0] in ("close", "reset"):
                if line[0] == "reset":  # no linger: the close sends a reset
                    client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                break
        manager.check_modem_lines()
    client.close()


if __name__ == "__main__":
    main()
