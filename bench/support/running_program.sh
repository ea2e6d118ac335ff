# Sourced, inside dbus-run-session, by the scripts that time a second start against the
# running program: a private home with an offscreen display, removed at exit, and
# start_first_instance to start the program there. `first` holds its PID.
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

# start_first_instance LOG COMMAND...: starts the command in the background, its output
# into LOG, and waits until it owns the program's bus name.
start_first_instance() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  first=$!
  for _ in $(seq 300); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:app.oravel.mac 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.1
  done
  sleep 1
}
