#!/usr/bin/env bash
# The global shortcut pressed with text on the clipboard, on a private X
# display and session bus: milliseconds from sending Ctrl+R (xdotool through
# XTEST, its own start-up included) to the program's debug line after the
# clipboard read, stamped to the millisecond. Prints each run and the median.
# Usage: shortcut_clipboard_read.sh <build folder>
set -euo pipefail
build=${1:-build/bench}
program=$(realpath "$build/Oravel/oravel")
runs=${RUNS:-11}
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  ORAVEL_BENCH_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "$0" "$@"
fi
# shellcheck source=support/log_stamps.sh
. "$(dirname "$0")/support/log_stamps.sh"
root=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache
export XDG_RUNTIME_DIR=$root/runtime QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The keyring's first-use prompt would hold the keyboard grab.
printf 'oravel-bench' | gnome-keyring-daemon --unlock --components=secrets >/dev/null

QT_LOGGING_RULES="app.oravel.mac.App.debug=true" QT_MESSAGE_PATTERN='%{time yyyy-MM-ddTHH:mm:ss.zzz} %{message}' \
  "$program" >"$root/first.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
  grep -q 'global shortcut.*registered' "$root/first.log" && break
  sleep 0.1
done
sleep 1

times=()
for run in $(seq "$runs"); do
  printf 'Copied words, take %s.' "$run" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.3
  times+=("$(ms_until_line "$root/first.log" 'shortcut: clipboard read' xdotool key ctrl+r)")
  echo "run $run: ${times[-1]} ms"
  sleep 0.3
done
print_median "${times[@]}"
