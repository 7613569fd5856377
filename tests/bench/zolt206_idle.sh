#!/usr/bin/env bash
# Idle CPU of zolt206 in its main menu and its time to the first full frame.
# $1: the bench build's bin directory.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/zolt206_idle.py" "$1"
