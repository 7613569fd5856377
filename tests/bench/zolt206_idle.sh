#!/usr/bin/env bash
# zolt206 in its main menu: time to the first full frame, idle CPU, peak memory.
# $1: the bench build's bin directory.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/zolt206_idle.py" "$1"
