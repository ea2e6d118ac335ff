# Sourced by the scripts that time the running program by its own log: its
# lines are stamped with QT_MESSAGE_PATTERN='%{time yyyy-MM-ddTHH:mm:ss.zzz} %{message}'.

# ms_until_line LOG PATTERN COMMAND...: runs the command, waits up to 2 s for
# one more line matching the pattern, and prints the milliseconds from the
# command's start to that line's stamp.
ms_until_line() {
  local log=$1 pattern=$2 before start stamp
  shift 2
  before=$(grep -c "$pattern" "$log" || true)
  start=$(date +%s%3N)
  "$@" >/dev/null
  for _ in $(seq 100); do
    [ "$(grep -c "$pattern" "$log" || true)" -gt "$before" ] && break
    sleep 0.02
  done
  stamp=$(grep "$pattern" "$log" | tail -1 | cut -d' ' -f1)
  echo $(($(date -d "$stamp" +%s%3N) - start))
}

print_median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print "median: " a[int((NR+1)/2)] " ms"}'; }
