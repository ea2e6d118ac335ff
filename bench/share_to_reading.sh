#!/usr/bin/env bash
# oravel-share --text of 100 KB to the running program's start of the reading
# (its "inboxRead" hand-off line, written just before startReading), with
# oravel already running on a private session bus, offscreen. Prints each
# run and the median in milliseconds. Usage: share_to_reading.sh <build folder>
set -euo pipefail
build=${1:-build/bench}
bin="$build/Oravel"
for program in oravel oravel-share; do
  [ -x "$bin/$program" ] || { echo "no program at $bin/$program" >&2; exit 1; }
done
if [ -z "${ORAVEL_BENCH_INSIDE:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing" >&2; exit 1; }
  ORAVEL_BENCH_INSIDE=1 exec dbus-run-session -- bash "$0" "$@"
fi
runs=${RUNS:-15}
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0 ORAVEL_AUDIO_SINK=null
unset DISPLAY WAYLAND_DISPLAY

# 100 KB of prose, one argument (below the kernel's 128 KiB limit for one).
text=$(python3 -c 'import sys; s="The quick brown fox reads a sentence aloud for the benchmark. "; sys.stdout.write((s * (102400 // len(s) + 1))[:102400])')

pipe=$home/output
mkfifo "$pipe"
"$bin/oravel" >"$pipe" 2>&1 &
pid=$!
exec 3<"$pipe"
# Up to the bus name's owner being there: the program's first start-up lines.
for _ in $(seq 300); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:app.oravel.mac 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.1
done

times=()
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "$bin/oravel-share" --text "$text" 2>/dev/null &
  share=$!
  while IFS= read -r -t 20 line <&3; do
    case "$line" in *"phase=inboxRead"*) break ;; esac
  done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  wait "$share"
  times+=("$ms")
  echo "run $run: ${ms} ms"
  sleep 0.3
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "oravel-share --text (100 KB) to startReading: median ${median} ms over $runs runs (target 200 ms)"
