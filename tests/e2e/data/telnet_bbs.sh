#!/bin/sh
# The board behind the test's telnetd: a banner, a login prompt, a greeting.
printf 'Harbor Lights Telnet BBS\r\nlogin: '
read -r name
printf 'Welcome aboard, %s\r\n' "$name"
sleep 5
