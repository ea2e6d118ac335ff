#!/usr/bin/env bash
# A second start handing its request to the running program, on a private session bus and X
# display: "oravel file.txt" and "oravel --read-selection" with text in the primary
# selection, each timed as a whole process from launch to its exit, interleaved with a bare
# Qt process making one D-Bus call to the program (bench/bare-dbus-call): medians and each
# hand-over over the bare call. The selection's reading is seen in the first instance's log;
# a hand-over that fails fails the script.
# Usage: second_start_handoff.sh <build folder>
set -euo pipefail
RUNS=${RUNS:-11}
build=${1:-build/bench}
program=$(realpath "$build/Oravel/oravel")
bare=$(realpath "$build/bench/bare-dbus-call")
if [ -z "${ORAVEL_BENCH_INNER:-}" ]; then
  for tool in xvfb-run dbus-run-session xclip; do
    command -v "$tool" >/dev/null || { echo "second_start_handoff: $tool is missing (scripts/install-deps installs it)" >&2; exit 1; }
  done
  ORAVEL_BENCH_INNER=1 exec xvfb-run -a -s '-screen 0 1280x800x24' dbus-run-session -- "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=support/side_by_side.sh
. "$here/support/side_by_side.sh"
# shellcheck source=support/running_program.sh
. "$here/support/running_program.sh"
printf 'Handed over.\n' >"$root/file.txt"
selection_pid=
stop_selection() { [ -z "$selection_pid" ] || { kill "$selection_pid" 2>/dev/null || true; wait "$selection_pid" 2>/dev/null || true; }; }
trap 'stop_selection; cleanup' EXIT
printf 'Words selected in another program.' | xclip -quiet -selection primary >/dev/null 2>&1 &
selection_pid=$!

start_first_instance "$root/first.log" env QT_LOGGING_RULES="app.oravel.mac.App.debug=true" "$program"

# Milliseconds of one run, its output discarded; a run that fails ends the script, since its
# time would be a refusal's. The clock is read without a fork.
timed() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1 || { echo "second_start_handoff: $* failed" >&2; return 1; }
  awk -v d="$(( ${EPOCHREALTIME/./} - start ))" 'BEGIN { printf "%.1f", d / 1e3 }'
}
file=() selection=() call=()
for _ in $(seq "$RUNS"); do
  ms=$(cd "$root" && timed "$program" file.txt)
  file+=("$ms")
  ms=$(QT_QPA_PLATFORM=xcb timed "$program" --read-selection)
  selection+=("$ms")
  ms=$(timed "$bare")
  call+=("$ms")
  sleep 0.2
done
grep -q 'opening a handed-over file' "$root/first.log" || { echo "second_start_handoff: the file never reached the program" >&2; exit 1; }
mf=$(median "${file[@]}") ms=$(median "${selection[@]}") mc=$(median "${call[@]}")
echo "median of $RUNS interleaved runs, launch to the second process's exit:"
printf '  oravel file.txt          %6s ms  %5s x the bare call (target 15 ms)\n' "$mf" "$(awk -v a="$mf" -v b="$mc" 'BEGIN { printf "%.2f", a / b }')"
printf '  oravel --read-selection  %6s ms  %5s x the bare call\n' "$ms" "$(awk -v a="$ms" -v b="$mc" 'BEGIN { printf "%.2f", a / b }')"
printf '  bare Qt D-Bus call       %6s ms\n' "$mc"
