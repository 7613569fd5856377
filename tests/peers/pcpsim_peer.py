#!/usr/bin/python3
"""pyserial's RFC 2217 client against pcpsim: dial Telenet, wake it, connect
to CAPAL, dial 555-0142 and see the BBS banner; the carrier as the client
sees it; a client going away with DTR raised leaves the line to the next;
a client dropping DTR hangs up.

Usage: pcpsim_peer.py PCPSIM
"""
import sys
import time

from pcpsim_common import Client, Pcpsim, check, reach_capal


def main():
    sim = Pcpsim(sys.argv[1])
    port = sim.port
    try:
        first = Client(port)
        check(not first.port.cd, "a fresh line has no carrier")
        reach_capal(first)
        first.send("ATDT555-0142\r")
        first.wait_for("Quiet Harbor BBS")
        first.wait_for("What is your name? ")
        check(True, "dial, wake, connect to CAPAL, dial 555-0142: the BBS banner came")
        first.port.close()  # DTR stays raised

        second = Client(port)
        second.wait_carrier(True)
        second.send("Sam\r")
        second.wait_for("Password: ")
        check(True, "a second client takes over the line left up, at the BBS's login")
        second.port.dtr = False
        second.wait_carrier(False)
        check(True, "dropping DTR hangs up")
        second.port.close()

        third = Client(port)
        time.sleep(0.5)
        check(not third.port.cd, "a line that was hung up is not handed on")
        third.send("AT\r")
        third.wait_for("OK")
        third.port.close()
    finally:
        sim.stop()


if __name__ == "__main__":
    main()
