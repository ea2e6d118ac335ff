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
  before=$(grep -c 'opening a handed-over file' "$root/first.log" || true)
  start=$(date +%s%3N)
  (cd "$root" && "$program" file.txt)
  for _ in $(seq 100); do
    [ "$(grep -c 'opening a handed-over file' "$root/first.log" || true)" -gt "$before" ] && break
    sleep 0.02
  done
  stamp=$(grep 'opening a handed-over file' "$root/first.log" | tail -1 | cut -d' ' -f1)
  reached=$(date -d "$stamp" +%s%3N)
  times+=($((reached - start)))
  echo "run $run: $((reached - start)) ms"
  sleep 0.3
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print "median: " a[int((NR+1)/2)] " ms"}'
