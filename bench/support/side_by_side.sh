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

# "wall cpu" milliseconds of one run, CPU time being user and system time of the process
# and its children: a program that works on several cores shows more CPU than wall time.
run_wall_cpu() {
  local TIMEFORMAT='%3R %3U %3S' timed
  timed=$( { time "$@" > /dev/null 2>&1; } 2>&1 ) || true
  awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"${timed##*$'\n'}"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The command with every "{}" replaced by the input.
with_input() {
  local input=$1 argument
  shift
  for argument in "$@"; do printf '%s\0' "${argument//\{\}/$input}"; done
}

# compare LABEL TOOL_NAME INPUT FLOOR_INPUT -- OURS... -- TOOL...: "{}" in the commands
# stands for the input. Prints the medians of RUNS interleaved runs, wall and CPU time, and
# the ratio tool/ours of wall time (above 1: Oravel is faster); then, when FLOOR_INPUT is
# given (an empty input of the same kind), each program's process floor, run among them.
compare() {
  local label=$1 tool=$2 input=$3 floor=$4; shift 5
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local -a ours_in tool_in ours_floor tool_floor
  mapfile -d '' ours_in < <(with_input "$input" "${ours[@]}")
  mapfile -d '' tool_in < <(with_input "$input" "${theirs[@]}")
  mapfile -d '' ours_floor < <(with_input "$floor" "${ours[@]}")
  mapfile -d '' tool_floor < <(with_input "$floor" "${theirs[@]}")
  local a=() ac=() b=() bc=() fa=() fb=() wall cpu
  for _ in $(seq "$RUNS"); do
    read -r wall cpu < <(run_wall_cpu "${ours_in[@]}"); a+=("$wall") ac+=("$cpu")
    read -r wall cpu < <(run_wall_cpu "${tool_in[@]}"); b+=("$wall") bc+=("$cpu")
    if [ -n "$floor" ]; then
      read -r wall cpu < <(run_wall_cpu "${ours_floor[@]}"); fa+=("$wall")
      read -r wall cpu < <(run_wall_cpu "${tool_floor[@]}"); fb+=("$wall")
    fi
  done
  local ma mb
  ma=$(median "${a[@]}")
  mb=$(median "${b[@]}")
  printf '%-16s %10s %8s  %-26s %10s %8s %8s\n' "$label" "$ma" "$(median "${ac[@]}")" "$tool" "$mb" \
    "$(median "${bc[@]}")" "$(awk -v a="$mb" -v b="$ma" 'BEGIN { printf "%.2fx", a / b }')"
  [ -z "$floor" ] || printf '%-16s process floor (empty input): oravel %s ms, %s %s ms\n' "" "$(median "${fa[@]}")" \
    "${theirs[0]}" "$(median "${fb[@]}")"
}

compare_header() {
  printf '%-16s %10s %8s  %-26s %10s %8s %8s\n' input oravel_ms cpu_ms tool tool_ms cpu_ms ratio
}
