#!/usr/bin/env bash
# A reading made from generated prose beside ICU's sentence iterator over the same text,
# each a fresh process (bench_textpipeline --make-session / --icu-sentences), run
# interleaved: medians of wall time and of peak resident memory, at 1 MiB of characters and
# at 3.9 million (just under the 4-million ceiling), and the in-process medians of both and
# their ratio. Both sides generate the text first, so the difference is what the reading
# itself holds. A refused or failed run fails the script.
# Usage: bench/reading_memory.sh <build folder with bench/bench_textpipeline> [CHARACTERS...]
set -euo pipefail
build=${1:-build/bench}
shift || true
[ $# -gt 0 ] || set -- 1048576 3900000
program="$build/bench/bench_textpipeline"
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "milliseconds KiB" of one run into $work/measured; a failed run ends the script.
measure() {
  if ! /usr/bin/time -o "$work/usage" -f '%e %M' "$@" > /dev/null; then
    echo "reading_memory.sh: $* failed (a refused reading measures nothing)" >&2
    exit 1
  fi
  awk '{ printf "%.0f %s\n", $1 * 1000, $2 }' "$work/usage" > "$work/measured"
}

for size in "$@"; do
  ours_ms=() ours_kib=() icu_ms=() icu_kib=()
  for _ in $(seq "$RUNS"); do
    measure "$program" --make-session="$size"
    read -r ms kib < "$work/measured"
    ours_ms+=("$ms") ours_kib+=("$kib")
    measure "$program" --icu-sentences="$size"
    read -r ms kib < "$work/measured"
    icu_ms+=("$ms") icu_kib+=("$kib")
  done
  printf '%s characters of prose, median of %s interleaved runs (whole process, text generation included):\n' "$size" "$RUNS"
  printf '  makeSession     %6s ms  peak %6s MiB\n' "$(median "${ours_ms[@]}")" "$(( $(median "${ours_kib[@]}" | cut -d. -f1) / 1024 ))"
  printf '  ICU sentences   %6s ms  peak %6s MiB\n' "$(median "${icu_ms[@]}")" "$(( $(median "${icu_kib[@]}" | cut -d. -f1) / 1024 ))"
done
echo "in-process medians (makeSession and ICU in turn):"
filter=$(printf '%s|' "$@")
"$program" --benchmark_filter="^BM_MakeSessionBesideIcu/characters:(${filter%|})/" --benchmark_counters_tabular=true
