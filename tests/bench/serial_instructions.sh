#!/usr/bin/env bash
# CPU instructions per byte of ANSI art through the line, the UART, the
# driver and AnsiOut into video memory, counted by callgrind (an empty run
# that reads and counts the same art subtracted), beside the same art
# through a plain ANSI parser into 80x25 cells counted the same way. $1: the
# bench build's bin directory; the benchmark programs sit beside it in bench/.
set -euo pipefail
bench="$1/../bench/serial_bench"
plain="$1/../bench/plain_ansi"
if ! command -v valgrind >/dev/null; then echo "valgrind is not installed: skipped"; exit 0; fi
for b in "$bench" "$plain"; do
  if [ ! -x "$b" ]; then echo "$b is missing: skipped"; exit 0; fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

instructions() {  # PROGRAM ARGS...: runs it once; prints Ir, keeps its output in $tmp/log
  valgrind --tool=callgrind --callgrind-out-file="$tmp/out" "$@" >"$tmp/log" 2>/dev/null
  grep -E '^(summary|totals):' "$tmp/out" | head -1 | awk '{print $2}'
}
per_byte() {  # PROGRAM ARGS...: instructions per byte, the empty run's subtracted
  local full empty bytes
  full=$(instructions "$@")
  bytes=$(awk '/^bytes/ {print $2}' "$tmp/log")
  empty=$(instructions "$@" --empty)
  [ "${bytes:-0}" -gt 0 ] || return 1
  echo "$bytes $(( (full - empty) / bytes ))"
}

if ! emulated=$(per_byte "$bench" --once); then echo "no ANSI art found (apt-get install ansilove): skipped"; exit 0; fi
anchor=$(per_byte "$plain")
echo "ANSI art through line, UART, driver and AnsiOut (simulated PC): ${emulated% *} bytes," \
  "${emulated#* } instructions per byte (goal at most 300); a plain ANSI parser into 80x25 cells:" \
  "${anchor#* }"
