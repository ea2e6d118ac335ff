#!/usr/bin/env bash
# A reading made from 16 MB of generated prose beside ICU's sentence iterator over the same
# text, each a fresh process (bench_textpipeline --make-session / --icu-sentences), run
# interleaved: medians of wall time and of peak resident memory. Both sides generate the
# text first, so the difference is what the reading itself holds.
# Usage: bench/reading_memory.sh <build folder with bench/bench_textpipeline> [MB]
set -euo pipefail
build=${1:-build/bench}
size=${2:-16}
program="$build/bench/bench_textpipeline"
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "milliseconds KiB" of one run.
measure() {
  /usr/bin/time -o "$work/usage" -f '%e %M' "$@" > /dev/null
  awk '{ printf "%.0f %s\n", $1 * 1000, $2 }' "$work/usage"
}

ours_ms=() ours_kib=() icu_ms=() icu_kib=()
for _ in $(seq "$RUNS"); do
  read -r ms kib < <(measure "$program" --make-session="$size")
  ours_ms+=("$ms") ours_kib+=("$kib")
  read -r ms kib < <(measure "$program" --icu-sentences="$size")
  icu_ms+=("$ms") icu_kib+=("$kib")
done
printf '%s MB of prose, median of %s interleaved runs (whole process, text generation included):\n' "$size" "$RUNS"
printf '  makeSession     %6s ms  peak %6s MiB\n' "$(median "${ours_ms[@]}")" "$(( $(median "${ours_kib[@]}" | cut -d. -f1) / 1024 ))"
printf '  ICU sentences   %6s ms  peak %6s MiB\n' "$(median "${icu_ms[@]}")" "$(( $(median "${icu_kib[@]}" | cut -d. -f1) / 1024 ))"
echo "in-process medians (Google Benchmark, interleaved repetitions):"
"$program" --benchmark_filter="^(BM_MakeSessionProse|BM_IcuSentenceBreak)/$size\$" --benchmark_repetitions="$RUNS" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null | grep median
