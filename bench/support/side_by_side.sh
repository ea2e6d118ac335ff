# Sourced by the side-by-side scripts: whole-process timings of two commands, interleaved
# so that load on the machine falls on both alike, and their medians.
RUNS=${RUNS:-7}

now_ns() { date +%s%N; }

# Milliseconds (with a fraction) that one run of a command takes, its output discarded.
run_ms() {
  local start end
  start=$(now_ns)
  "$@" > /dev/null 2>&1
  end=$(now_ns)
  awk -v d="$(( end - start ))" 'BEGIN { printf "%.1f", d / 1e6 }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare LABEL TOOL_NAME -- OURS... -- TOOL...: prints the medians of RUNS interleaved runs
# and the ratio tool/ours (above 1: Oravel is faster).
compare() {
  local label=$1 tool=$2; shift 3
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  local a=() b=()
  for _ in $(seq "$RUNS"); do
    a+=("$(run_ms "${ours[@]}")")
    b+=("$(run_ms "$@")")
  done
  local ma mb
  ma=$(median "${a[@]}")
  mb=$(median "${b[@]}")
  printf '%-16s %12s %-26s %10s %8s\n' "$label" "$ma" "$tool" "$mb" \
    "$(awk -v a="$mb" -v b="$ma" 'BEGIN { printf "%.2fx", a / b }')"
}

compare_header() {
  printf '%-16s %12s %-26s %10s %8s\n' input oravel_ms tool tool_ms ratio
}
