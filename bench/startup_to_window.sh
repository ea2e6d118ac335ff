#!/usr/bin/env bash
# Cold start of the whole program from exec, offscreen with the software scene graph, with
# 100, 1 000 and 10 000 stored readings of 40 sentences (those of BM_StartupToLibraryReady,
# written by bench_startup --store-readings): to the main window's first drawn frame, to the
# library loaded, and to the first frame drawn after it (the readings listed). Beside each
# count, the in-process figure of the same readings (BM_StartupToLibraryReady). Medians of
# RUNS runs in milliseconds. Given several build folders, their programs are run in turn,
# interleaved, and the medians given per build. A run that never lists the library fails.
# Usage: startup_to_window.sh [<build folder>...]   (READINGS="1000" for other counts)
set -euo pipefail
[ $# -gt 0 ] || set -- build/bench
for build in "$@"; do
  [ -x "$build/Oravel/oravel" ] || { echo "no program at $build/Oravel/oravel" >&2; exit 1; }
done
runs=${RUNS:-7}
counts=${READINGS:-100 1000 10000}
# shellcheck source=support/side_by_side.sh
. "$(dirname "$0")/support/side_by_side.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Milliseconds from launch to the first frame, the library loaded and the next frame, and
# the readings loaded. The program's output comes through a FIFO so that it can be ended
# by its own PID.
measure() {
  local program=$1 start line shown="" loaded="" listed="" count="" pid
  local pipe="$home/output"
  rm -f "$pipe"
  mkfifo "$pipe"
  # Clock read without a fork: a subshell per output line would slow the reading of the
  # program's output and so delay every stamp behind it.
  start=${EPOCHREALTIME/./}
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0 ORAVEL_AUDIO_SINK=null \
    QT_LOGGING_RULES="qt.scenegraph.softwarecontext.renderable.debug=true;app.oravel.mac.App.debug=true" \
    "$program" > "$pipe" 2>&1 &
  pid=$!
  while IFS= read -r -t 30 line; do
    local now=$(( (${EPOCHREALTIME/./} - start) / 1000 ))
    case "$line" in
      *qt.scenegraph.softwarecontext.renderable*)
        [ -n "$shown" ] || shown=$now
        [ -z "$loaded" ] || listed=$now ;;
      *"library loaded"*) [ -n "$loaded" ] || { loaded=$now; count=${line##*library loaded: }; } ;;
    esac
    if [ -n "$shown" ] && [ -n "$listed" ]; then break; fi
  done < "$pipe"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$listed" ] || { echo "startup_to_window.sh: $program never listed its library" >&2; return 1; }
  echo "$shown $loaded $listed ${count%% *}"
}

for readings in $counts; do
  rm -rf "${home:?}"/*
  XDG_DATA_HOME="$home/data" "$1/bench/bench_startup" --store-readings="$readings"
  declare -A shown=() loaded=() listed=() counted=()
  for _ in $(seq "$runs"); do
    for build in "$@"; do
      measure "$build/Oravel/oravel" > "$home/measured"
      read -r a b c d < "$home/measured"
      shown[$build]+="$a " loaded[$build]+="$b " listed[$build]+="$c " counted[$build]=$d
    done
  done
  echo "$readings readings of 40 sentences, median of $runs runs from exec:"
  for build in "$@"; do
    # shellcheck disable=SC2206 # the runs are split into words on purpose
    a=(${shown[$build]}) b=(${loaded[$build]}) c=(${listed[$build]})
    [ "${counted[$build]}" = "$readings" ] || { echo "startup_to_window.sh: $build loaded ${counted[$build]} of $readings readings" >&2; exit 1; }
    printf '  %s: first frame %s ms, library loaded %s ms, listed (next frame) %s ms (target 400 ms at 1 000)\n' \
      "$build" "$(median "${a[@]}")" "$(median "${b[@]}")" "$(median "${c[@]}")"
  done
  printf '  in process (target 200 ms at 1 000): '
  "$1/bench/bench_startup" --benchmark_filter="^BM_StartupToLibraryReady/$readings/" --benchmark_format=csv 2>/dev/null \
    | awk -F, '/^"BM_/ { printf "%.1f ms\n", $3 }'
done
