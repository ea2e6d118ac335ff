#!/usr/bin/env bash
# Start-up of the program with one and with three readings at the text ceiling in the
# store (each the largest "session.json" a reading writes), offscreen on a private
# session bus: the time to the readings being listed, the peak resident memory up to two
# seconds after that, and what is still resident then, beside the bytes stored. Medians
# of RUNS runs per count. Given several build folders, their programs are run in turn,
# interleaved, on readings the first build stores. Fails when a reading cannot be stored or
# when a program does not list every stored reading.
# Usage: startup_ceiling.sh [<build folder with Oravel/oravel and bench/bench_store>...]
set -euo pipefail
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  ORAVEL_BENCH_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
[ $# -gt 0 ] || set -- build/bench
maker=$1/bench/bench_store
for tool in "$maker" "${@/%//Oravel/oravel}"; do
  [ -x "$tool" ] || { echo "startup_ceiling: no $tool" >&2; exit 1; }
done
runs=${RUNS:-3}
# shellcheck source=support/side_by_side.sh
. "$(dirname "$0")/support/side_by_side.sh"
# shellcheck source=support/running_program.sh
. "$(dirname "$0")/support/running_program.sh"
export ORAVEL_AUDIO_SINK=null
container=$XDG_DATA_HOME/oravel/group.app.oravel.shared
mkdir -p "$container"

# "milliseconds peak-KiB resident-KiB readings" of one start of the program $1.
measure() {
  local program=$1 pipe=$root/output line start listed="" count=""
  rm -f "$pipe"
  mkfifo "$pipe"
  start=${EPOCHREALTIME/./}
  QT_LOGGING_RULES="app.oravel.mac.App.debug=true" "$program" >"$pipe" 2>&1 &
  first=$!
  exec 3<"$pipe"
  while IFS= read -r -t 120 line <&3; do
    case "$line" in
      *"library loaded"*)
        listed=$(( (${EPOCHREALTIME/./} - start) / 1000 ))
        count=${line##*library loaded: }
        break ;;
    esac
  done
  # What the start still does after the listing counts too; the output is drained meanwhile.
  local until=$(( ${EPOCHREALTIME/./} + 2000000 ))
  while [ "${EPOCHREALTIME/./}" -lt "$until" ] && IFS= read -r -t 1 line <&3; do :; done
  local peak resident
  peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$first/status" 2>/dev/null || true)
  resident=$(awk '/^VmRSS/ { print $2 }' "/proc/$first/status" 2>/dev/null || true)
  kill "$first" 2>/dev/null || true
  wait "$first" 2>/dev/null || true
  first=
  exec 3<&-
  if [ -z "$listed" ] || [ -z "$peak" ]; then
    echo "startup_ceiling: the program listed no readings" >&2
    exit 1
  fi
  echo "$listed $peak $resident ${count%% *}"
}

stored=0
for wanted in 1 3; do
  while [ "$(find "$container/Sessions" -name session.json 2>/dev/null | wc -l)" -lt "$wanted" ]; do
    bytes=$("$maker" --store-ceiling-reading="$container") || { echo "startup_ceiling: $bytes" >&2; exit 1; }
    stored=$(( stored + bytes ))
  done
  declare -A ms=() peak=() resident=()
  for _ in $(seq "$runs"); do
    for build in "$@"; do
      read -r a b c n < <(measure "$build/Oravel/oravel")
      [ "$n" = "$wanted" ] || { echo "startup_ceiling: $build listed ${n:-no} of $wanted readings" >&2; exit 1; }
      ms[$build]+="$a " peak[$build]+="$b " resident[$build]+="$c "
    done
  done
  for build in "$@"; do
    # shellcheck disable=SC2206 # the runs are split into words on purpose
    m=(${ms[$build]}) p=(${peak[$build]}) r=(${resident[$build]})
    printf '%s: %d reading(s) at the ceiling, %d MiB stored: listed in %s ms, peak %d MiB (%.2fx the stored bytes), %d MiB resident after\n' \
      "$build" "$wanted" $(( stored >> 20 )) "$(median "${m[@]}")" $(( $(median "${p[@]}" | cut -d. -f1) >> 10 )) \
      "$(awk -v p="$(median "${p[@]}")" -v s="$stored" 'BEGIN { printf "%.2f", p * 1024 / s }')" \
      $(( $(median "${r[@]}" | cut -d. -f1) >> 10 ))
  done
done
