#!/usr/bin/env bash
# Cold start of the program with 1 000 stored readings, offscreen with the
# software scene graph: to the main window's first drawn frame, and to the
# stored readings listed in it. Prints each run and the medians in
# milliseconds. Given several build folders, their programs are run in turn,
# interleaved, and the medians given per build.
# Usage: startup_to_window.sh [<build folder>...]
set -euo pipefail
[ $# -gt 0 ] || set -- build/bench
for build in "$@"; do
  [ -x "$build/Oravel/oravel" ] || { echo "no program at $build/Oravel/oravel" >&2; exit 1; }
done
runs=${RUNS:-7}
# shellcheck source=support/side_by_side.sh
. "$(dirname "$0")/support/side_by_side.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# 1 000 readings of twenty sentences each in the readings store.
# Dated in the last hours before now, so that the start-up sweep keeps every one of them.
python3 - "$home/data/oravel/group.app.oravel.shared/Sessions" <<'PY'
import datetime, json, os, sys, uuid
root = sys.argv[1]
now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
stamp = lambda t: t.strftime("%Y-%m-%dT%H:%M:%SZ")
for n in range(1000):
    rid = str(uuid.UUID(int=n + 1)).upper()
    folder = os.path.join(root, rid)
    os.makedirs(folder)
    sentences = [{"id": i, "text": f"Sentence {i} of reading {n}.", "segmentIndex": 0} for i in range(20)]
    played = now - datetime.timedelta(seconds=60 + 10 * n)
    session = {"id": rid, "title": f"Reading {n}", "sourceDescription": "Clipboard",
               "createdAt": stamp(played - datetime.timedelta(minutes=5)), "lastPlayedAt": stamp(played),
               "sentences": sentences, "resumeSentenceIndex": 0, "resumeOffsetSeconds": 0}
    with open(os.path.join(folder, "session.json"), "w") as f:
        json.dump(session, f)
PY

# Milliseconds from launch to the first output line matching each pattern. The program's
# output comes through a FIFO so that it can be ended by its own PID.
measure() {
  local program=$1 start line shown="" listed="" count="" pid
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
  while IFS= read -r -t 20 line; do
    local now=$(( (${EPOCHREALTIME/./} - start) / 1000 ))
    case "$line" in
      *qt.scenegraph.softwarecontext.renderable*) [ -n "$shown" ] || shown=$now ;;
      *"library loaded"*) [ -n "$listed" ] || { listed=$now; count=${line##*library loaded: }; } ;;
    esac
    if [ -n "$shown" ] && [ -n "$listed" ]; then break; fi
  done < "$pipe"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$shown $listed ${count%% *}"
}

declare -A shown listed counted
for _ in $(seq "$runs"); do
  for build in "$@"; do
    read -r a b c < <(measure "$build/Oravel/oravel")
    shown[$build]+="$a " listed[$build]+="$b " counted[$build]=$c
  done
done
for build in "$@"; do
  # shellcheck disable=SC2206 # the runs are split into words on purpose
  a=(${shown[$build]}) b=(${listed[$build]})
  echo "$build:"
  printf '  first frame of the main window (ms): %s\n' "${a[*]}"
  printf '  readings listed (ms): %s (%s readings loaded)\n' "${b[*]}" "${counted[$build]}"
  echo "  median: first frame $(median "${a[@]}") ms, readings listed $(median "${b[@]}") ms (target 1000 ms)"
done
