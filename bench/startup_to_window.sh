#!/usr/bin/env bash
# Cold start of the program with 1 000 stored readings, offscreen with the
# software scene graph: to the main window's first drawn frame, and to the
# stored readings listed in it. Prints each run and the medians in
# milliseconds. Usage: startup_to_window.sh <build folder>
set -euo pipefail
build=${1:-build/bench}
program="$build/Oravel/oravel"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
runs=${RUNS:-7}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# 1 000 readings of twenty sentences each in the readings store.
python3 - "$home/data/oravel/group.app.oravel.shared/Sessions" <<'PY'
import json, os, sys, uuid
root = sys.argv[1]
for n in range(1000):
    rid = str(uuid.UUID(int=n + 1)).upper()
    folder = os.path.join(root, rid)
    os.makedirs(folder)
    sentences = [{"id": i, "text": f"Sentence {i} of reading {n}.", "segmentIndex": 0} for i in range(20)]
    day = 1 + n % 28
    session = {"id": rid, "title": f"Reading {n}", "sourceDescription": "Clipboard",
               "createdAt": f"2026-12-{day:02d}T10:00:00Z", "lastPlayedAt": f"2026-12-{day:02d}T11:00:00Z",
               "sentences": sentences, "resumeSentenceIndex": 0, "resumeOffsetSeconds": 0}
    with open(os.path.join(folder, "session.json"), "w") as f:
        json.dump(session, f)
PY

# Milliseconds from launch to the first output line matching each pattern.
measure() {
  local start line shown="" listed=""
  start=$(date +%s%N)
  while IFS= read -r line; do
    local now=$(( ($(date +%s%N) - start) / 1000000 ))
    case "$line" in
      *qt.scenegraph.softwarecontext.renderable*) [ -n "$shown" ] || shown=$now ;;
      *"library loaded"*) [ -n "$listed" ] || listed=$now ;;
    esac
    if [ -n "$shown" ] && [ -n "$listed" ]; then break; fi
  done < <(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0 ORAVEL_AUDIO_SINK=null \
    QT_LOGGING_RULES="qt.scenegraph.softwarecontext.renderable.debug=true;app.oravel.mac.App.debug=true" \
    timeout 20 "$program" 2>&1)
  echo "$shown $listed"
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

shown=() listed=()
for _ in $(seq "$runs"); do
  read -r a b < <(measure)
  shown+=("$a") listed+=("$b")
  pkill -f "^$program" 2>/dev/null || true
done
printf 'first frame of the main window (ms): %s\n' "${shown[*]}"
printf 'readings listed (ms): %s\n' "${listed[*]}"
echo "median: first frame $(median "${shown[@]}") ms, readings listed $(median "${listed[@]}") ms (target 1000 ms)"
