#!/usr/bin/env bash
# What a process linked with the core costs before it does any work, as whole processes
# run interleaved: oravel-extract without arguments (it starts, prints its usage and
# ends), oravel-extract on a small text file, and "oravel note.txt" handing the file to the
# running program (on a private session bus, offscreen; an offscreen Read Selection would
# time a refusal, having no selection: bench/second_start_handoff.sh times it on a display). Medians of
# wall time and of peak resident memory, and the shared objects each run maps (those
# loaded at start and those opened later, such as plugins and the program's module).
# Given several build folders, their programs are run in turn, interleaved; the running
# program is the first build's.
# Usage: bench/process_startup.sh [<build folder with bench/oravel-extract and Oravel/oravel>...]
set -euo pipefail
[ $# -gt 0 ] || set -- build/bench
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  ORAVEL_BENCH_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
# shellcheck source=support/running_program.sh
. "$here/bench/support/running_program.sh"
printf 'A short note. It has two sentences.\n' >"$root/note.txt"

labels=() commands=()
for build in "$@"; do
  extract=$(realpath "$build/bench/oravel-extract")
  program=$(realpath "$build/Oravel/oravel")
  prefix=""
  [ $# -eq 1 ] || prefix="$build: "
  labels+=("${prefix}oravel-extract, no work" "${prefix}oravel-extract note.txt" "${prefix}oravel note.txt, handed over")
  commands+=("$extract" "$extract $root/note.txt" "$program $root/note.txt")
done
start_first_instance "$root/first.log" "$(realpath "$1/Oravel/oravel")"

# Peak KiB of one run; its exit status does not matter (the usage run fails).
peak_kib() {
  /usr/bin/time -o "$root/usage" -f '%M' "$@" >/dev/null 2>&1 || true
  tail -1 "$root/usage"
}

# Shared objects the dynamic loader mapped in one run.
objects_mapped() {
  # shellcheck disable=SC2069 # the loader's lines only, the program's output dropped
  LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'generating link map' || true
}

declare -A ms kib
for _ in $(seq "$RUNS"); do
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086 # the commands are split into words on purpose
    ms[$i]+="$(run_ms ${commands[$i]} || true) "
    # shellcheck disable=SC2086
    kib[$i]+="$(peak_kib ${commands[$i]}) "
  done
done
echo "median of $RUNS interleaved runs (whole processes; peak memory by /usr/bin/time; shared objects mapped):"
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2206 # the runs are split into words on purpose
  m=(${ms[$i]}) k=(${kib[$i]})
  # shellcheck disable=SC2086
  printf '  %-46s %6s ms  peak %6s MiB  %4s objects\n' "${labels[$i]}" "$(median "${m[@]}")" \
    "$(awk -v k="$(median "${k[@]}")" 'BEGIN { printf "%.1f", k / 1024 }')" "$(objects_mapped ${commands[$i]})"
done
