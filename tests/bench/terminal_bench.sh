#!/usr/bin/env bash
# zolt206's terminal mode on a real terminal, beside cat, picocom and minicom:
# the terminal benchmark harness (bench-terminal, in the shared folder beside
# the repository) feeds the real ANSI art of Debian's ansilove examples,
# 256 KiB paced at 3840 bytes/s, the pace of zolt206's line at 38400 bit/s,
# through a pty to each program in an 80x25 tmux pane, and records the CPU
# each spends per MiB shown. Then the screen zolt206 leaves is held against
# the emulated video memory.
#
#   tests/bench/terminal_bench.sh BIN_DIR     (scripts/bench terminal)
#
# BIN_DIR is a built bin/ folder (scripts/bench's build-bench/bin; nothing is
# built here), with terminal_bench in ../bench and zolt_demo_data in ../tools.
# zolt206 runs in a fresh folder with the default files and COM1 set to
# 38400 bit/s 8N1: the fastest speed its configuration takes, so its line
# brings 3840 bytes/s; the anchors are fed at the same pace.
# Env: REPS (rounds, 1), BENCH_TERMINAL (the harness's folder), TB (its work
# folder, /tmp/tbench), OUT (results, $TB/zolt206-results, made anew).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:?usage: terminal_bench.sh BIN_DIR}" && pwd)"
harness="${BENCH_TERMINAL:-}"
if [ -z "$harness" ]; then
  for h in "$root/../shared/bench-terminal" "$root/../../shared/bench-terminal"; do
    if [ -f "$h/bench.py" ]; then harness="$(cd "$h" && pwd)"; break; fi
  done
fi
for need in socat tmux picocom minicom; do
  command -v "$need" >/dev/null || { echo "$need is not installed: skipped"; exit 0; }
done
if [ -z "$harness" ]; then echo "the bench-terminal harness is not there: skipped"; exit 0; fi
if [ ! -d /usr/share/doc/ansilove/examples ]; then echo "no ANSI art (apt-get install ansilove): skipped"; exit 0; fi
tool="$bin/../bench/terminal_bench"
for f in "$bin/zolt206" "$bin/../tools/zolt_demo_data" "$tool"; do
  [ -x "$f" ] || { echo "$f is missing (scripts/bench builds it)"; exit 1; }
done

export TB="${TB:-/tmp/tbench}"
out="${OUT:-$TB/zolt206-results}"
reps="${REPS:-1}"
py=/usr/bin/python3
corpus="$TB/corpus/real-ansilove-256k.ans"
rate=3840  # bytes a second: 38400 bit/s at ten bits a byte
"$harness/bench.sh" corpus

# The folder: the default files, COM1 at 38400 bit/s 8N1 (ZOLT206.CFG holds
# the speed at byte 46, four bytes little-endian, the format at 57..59).
folder="$TB/zolt206-folder"
rm -rf "$folder" "$out"
mkdir -p "$folder" "$out"
"$bin/../tools/zolt_demo_data" "$folder"
$py - "$folder/ZOLT206.CFG" <<'EOF'
import struct, sys
path = sys.argv[1]
cfg = bytearray(open(path, "rb").read())
cfg[46:50] = struct.pack("<I", 38400)
cfg[57:60] = b"8N1"
open(path, "wb").write(cfg)
EOF
zolt="ZOLT206_COM1={PTY} ZOLT206_SOUND=off $bin/zolt206"

run() {  # NAME CMD ROUND [bench.py options]
  local name=$1 cmd=$2 round=$3
  shift 3
  echo "== $(date +%T) $name round $round" >&2
  (cd "$folder" && $py "$harness/bench.py" --name "$name" --cmd "$cmd" --corpus "$corpus" \
      --reps 1 --idle 0 --round "$round" --rate "$rate" --workdir "$TB/zolt206-run" --socket tbench-zolt206 \
      --out "$out/results.jsonl" --screens "$out/screens" "$@" >>"$out/bench.out" 2>>"$out/bench.log") ||
    echo "   (the run failed, see $out/bench.out)" >&2
}

for ((r = 1; r <= reps; r++)); do
  run cat 'cat {PTY}' "$r"
  run picocom 'picocom -b 115200 --noreset --nolock {PTY}' "$r"
  run minicom 'minicom -D {PTY} -b 115200 -o -w -c on' "$r"
  run minicom-cp437 'minicom -D {PTY} -b 115200 -o -w -c on -R CP437' "$r"
  # Menu key T opens terminal mode, whose screen starts blank.
  run zolt206 "$zolt" "$r" --keys T --ready-text '\A\s+\Z'
done
$py "$harness/summarize.py" "$out/results.jsonl"

echo "zolt206 per run: CPU ms per MiB, bytes written to the terminal per byte read, bytes read"
$py - "$out/results.jsonl" "$rate" <<'EOF'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
for r in runs:
    if r["name"] == "zolt206" and r.get("ok"):
        print(f"  round {r['round']}: {r['cpu_ms_per_mib']:.0f} ms/MiB, "
              f"{r['prog_written_bytes'] / max(1, r['prog_read_bytes']):.2f} out/in, "
              f"{r['prog_read_bytes']} of {r['corpus_bytes']} bytes read, {r['wall_s']:.1f} s")
def median(name):
    figures = [r["cpu_ms_per_mib"] for r in runs if r["name"] == name and r.get("ok")]
    return statistics.median(figures) if figures else None
zolt, cat = median("zolt206"), median("cat")
anchors = ", ".join(f"{n} {median(n):.0f}" for n in ("cat", "picocom", "minicom", "minicom-cp437") if median(n))
if zolt is not None and cat is not None:
    print(f"terminal mode at the line's pace ({sys.argv[2]} bytes/s for all), CPU per MiB of real ANSI art: "
          f"zolt206 {zolt:.0f} ms; {anchors} (goal at most half of cat's: {cat / 2:.0f} ms)")
EOF

status=0
for s in "$out"/screens/zolt206.*.txt; do
  [ -f "$s" ] || continue
  echo -n "final screen $(basename "$s") against the emulated video memory: "
  $py "$root/tests/bench/terminal_bench.py" --workdir "$TB/screen" final "$tool" "$corpus" "$s" || status=1
done
cat /usr/share/doc/ansilove/examples/*/*.ans >"$TB/art-once.ans"
echo -n "the art once, glyphs and colours of the live pane against the emulated video memory: "
(cd "$folder" && $py "$root/tests/bench/terminal_bench.py" --workdir "$TB/screen" live "$harness" "$tool" \
    "$zolt" "$TB/art-once.ans") || status=1
exit $status
