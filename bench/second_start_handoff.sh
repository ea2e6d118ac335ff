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
root=$(mktemp -d)
first=
cleanup() {
  if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache
export XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -m 0700 "$XDG_RUNTIME_DIR"
printf 'Handed over.\n' >"$root/file.txt"

QT_LOGGING_RULES="app.oravel.mac.App.debug=true" QT_MESSAGE_PATTERN='%{time yyyy-MM-ddTHH:mm:ss.zzz} %{message}' \
  "$program" >"$root/first.log" 2>&1 &
first=$!
for _ in $(seq 300); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:app.oravel.mac 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done
sleep 1

times=()
for run in $(seq "$runs"); do
  times+=("$(ms_until_line "$root/first.log" 'opening a handed-over file' env -C "$root" "$program" file.txt)")
  echo "run $run: ${times[-1]} ms"
  sleep 0.3
done
print_median "${times[@]}"
