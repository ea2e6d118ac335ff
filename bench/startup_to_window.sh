#!/usr/bin/env bash
# Cold start of the program to its main window's first drawn frame, with
# 1 000 stored readings, offscreen with the software scene graph. Prints each
# run and the median in milliseconds. Usage: startup_to_window.sh <build folder>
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

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  # The software renderer logs its first dirty region while drawing the first frame.
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=detect_leaks=0 \
    QT_LOGGING_RULES="qt.scenegraph.softwarecontext.renderable.debug=true" \
    "$program" 2>&1 | while IFS= read -r line; do
      case "$line" in *qt.scenegraph.softwarecontext.renderable*) echo shown; break ;; esac
    done | head -n1 >/dev/null || true  # the program ends on the closed pipe
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
done
printf 'startup to main window (ms): %s\n' "${times[*]}"
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
echo "median: $median ms (target 1000 ms)"
