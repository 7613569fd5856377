#!/usr/bin/env bash
# zolt206, minicom and picocom at rest: start-up, idle CPU, peak memory.
# $1: the bench build's bin directory.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/at_rest.py" "$1"
