#!/usr/bin/env bash
# Peak memory of a new reading at the prepared-text ceiling, and just past it:
# prose in paragraphs of four sentences, and paragraphs of the shortest sentence
# ("A."), which cost the most per character.
#   bench/intake_ceiling.sh [BUILD_DIR]   (a Release build with the benchmarks;
#   LIMIT=n measures at n characters instead of the ceiling)
set -euo pipefail
build=${1:-build/bench}
program=$build/bench/bench_textpipeline
limit=${LIMIT:-}
[ -n "$limit" ] || limit=$(sed -n 's/.*preparedTextLimit = \([0-9'"'"']*\);.*/\1/p' Oravel/model/TextPipeline.h | tr -d "'")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$limit" <<'PY'
import sys
folder, limit = sys.argv[1], int(sys.argv[2])
sentence = "The river ran quietly past the old mill while the village slept under the first snow. "
prose = sentence * 4 + "\n\n"
def fill(unit, size):
    text = (unit * (size // len(unit) + 1))[:size]
    return text
for name, unit in (("prose", prose), ("shortest", "A.\n\n")):
    for suffix, size in (("at", limit), ("over", limit + 1)):
        with open(f"{folder}/{name}-{suffix}.txt", "w", encoding="utf-8") as out:
            out.write(fill(unit, size))
PY

for file in prose-at shortest-at prose-over shortest-over; do
  /usr/bin/time -v "$program" --intake="$work/$file.txt" >"$work/out" 2>"$work/time"
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  printf '%-14s peak %6d MiB  %8s  %s\n' "$file" $((peak / 1024)) "$elapsed" "$(cat "$work/out")"
done
