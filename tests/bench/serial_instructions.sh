#!/usr/bin/env bash
# CPU instructions per byte of ANSI art through the line, the UART, the
# driver and AnsiOut into video memory, counted by callgrind (the set-up of an
# empty run subtracted). $1: the bench build's bin directory; the benchmark
# programs sit beside it in bench/.
set -euo pipefail
bench="$1/../bench/serial_bench"
if ! command -v valgrind >/dev/null; then echo "valgrind is not installed: skipped"; exit 0; fi
if [ ! -x "$bench" ]; then echo "$bench is missing: skipped"; exit 0; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() {  # runs the corpus once (or not, with --empty); prints Ir
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$bench" --once "$@" >"$tmp/log" 2>/dev/null
  grep -E '^(summary|totals):' "$tmp/out" | head -1 | awk '{print $2}'
}

full=$(instructions)
bytes=$(awk '/^bytes/ {print $2}' "$tmp/log")
empty=$(instructions --empty)
if [ "${bytes:-0}" -eq 0 ]; then echo "no ANSI art found (apt-get install ansilove): skipped"; exit 0; fi
echo "ANSI art through line, UART, driver and AnsiOut (simulated PC): $bytes bytes," \
  "$(( (full - empty) / bytes )) instructions per byte (goal at most 300)"
