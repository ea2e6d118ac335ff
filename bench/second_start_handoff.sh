#!/usr/bin/env bash
# A second "oravel file.txt" handing the file to the running program, on a
# private session bus, offscreen: milliseconds from launching the second
# start to the first one's call into the file import (its debug line, stamped
# to the millisecond). Prints each run and the median.
# Usage: second_start_handoff.sh <build folder>
set -euo pipefail
build=${1:-build/bench}
program=$(realpath "$build/Oravel/oravel")
runs=${RUNS:-11}
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  ORAVEL_BENCH_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
# shellcheck source=support/log_stamps.sh
. "$(dirname "$0")/support/log_stamps.sh"
# shellcheck source=support/running_program.sh
. "$(dirname "$0")/support/running_program.sh"
printf 'Handed over.\n' >"$root/file.txt"

start_first_instance "$root/first.log" env QT_LOGGING_RULES="app.oravel.mac.App.debug=true" \
  QT_MESSAGE_PATTERN='%{time yyyy-MM-ddTHH:mm:ss.zzz} %{message}' "$program"

times=()
for run in $(seq "$runs"); do
  times+=("$(ms_until_line "$root/first.log" 'opening a handed-over file' env -C "$root" "$program" file.txt)")
  echo "run $run: ${times[-1]} ms"
  sleep 0.3
done
print_median "${times[@]}"
