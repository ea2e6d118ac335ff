#!/usr/bin/env bash
# What a process linked with the core costs before it does any work, as whole processes
# run interleaved: oravel-extract without arguments (it starts, prints its usage and
# ends), oravel-extract on a small text file, and "oravel --read-selection" handing the
# selection to the running program (on a private session bus, offscreen). Medians of
# wall time and of peak resident memory, and the shared objects each program maps.
# Usage: bench/process_startup.sh <build folder with bench/oravel-extract and Oravel/oravel>
set -euo pipefail
build=${1:-build/bench}
extract=$(realpath "$build/bench/oravel-extract")
program=$(realpath "$build/Oravel/oravel")
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  ORAVEL_BENCH_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/bench/support/side_by_side.sh"
# shellcheck source=support/running_program.sh
. "$here/bench/support/running_program.sh"
printf 'A short note. It has two sentences.\n' >"$root/note.txt"
start_first_instance "$root/first.log" "$program"

# Peak KiB of one run; its exit status does not matter (the usage run fails).
peak_kib() {
  /usr/bin/time -o "$root/usage" -f '%M' "$@" >/dev/null 2>&1 || true
  tail -1 "$root/usage"
}

labels=("oravel-extract, no work" "oravel-extract note.txt" "oravel --read-selection")
commands=("$extract" "$extract $root/note.txt" "$program --read-selection")
declare -a ms0 ms1 ms2 kib0 kib1 kib2
for _ in $(seq "$RUNS"); do
  for i in 0 1 2; do
    # shellcheck disable=SC2086 # the commands are split into words on purpose
    ms=$(run_ms ${commands[$i]} || true)
    # shellcheck disable=SC2086
    kib=$(peak_kib ${commands[$i]})
    eval "ms$i+=($ms) kib$i+=($kib)"
  done
done
echo "median of $RUNS interleaved runs (whole processes; peak memory by /usr/bin/time):"
for i in 0 1 2; do
  eval "m=(\"\${ms$i[@]}\") k=(\"\${kib$i[@]}\")"
  printf '  %-26s %6s ms  peak %6s MiB\n' "${labels[$i]}" "$(median "${m[@]}")" \
    "$(awk -v k="$(median "${k[@]}")" 'BEGIN { printf "%.1f", k / 1024 }')"
done
printf '  shared objects mapped: oravel-extract %s, oravel %s\n' "$(ldd "$extract" | wc -l)" "$(ldd "$program" | wc -l)"
