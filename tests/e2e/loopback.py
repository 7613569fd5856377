"""A server on loopback for the end-to-end tests' far ends (boards, telnet
servers): each caller's connection is served on a thread of its own.

    board = Loopback(lambda conn: conn.sendall(b"Welcome\\r\\n"))
    ... f"tcp://127.0.0.1:{board.port}" ...
    board.close()
"""

import socket
import threading


class Loopback:
    """Listens on 127.0.0.1 at a free port; serve(connection) runs for each
    caller, and the connection is closed once it returns."""

    def __init__(self, serve):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.serve = serve
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._one, args=(conn,), daemon=True).start()

    def _one(self, conn):
        with conn:
            self.serve(conn)

    def close(self):
        self.listener.close()
