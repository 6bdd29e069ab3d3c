# Windows programs with windows under wine on a virtual display, shared by
# the scripts that look at them (sourced, after wine-prefix.sh): a display
# (Xvfb) with a window manager (openbox), finding a window by its title,
# pictures of the screen, closing a window as a person would.

# What start_display started, ended by its id by stop_display.
display_started=()

# Starts a virtual display on a free number and a window manager on it;
# exports DISPLAY. $1: a folder for its logs.
start_display() {
  local logs=$1
  exec 3>"$logs/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  display_started+=($!)
  for _ in $(seq 100); do [ -s "$logs/display" ] && break; sleep 0.1; done
  exec 3>&-
  [ -s "$logs/display" ] || { echo "Xvfb did not start (log: $logs/xvfb.log)" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$logs/display")
  openbox >"$logs/openbox.log" 2>&1 &
  display_started+=($!)
}

stop_display() {
  local pid
  for pid in "${display_started[@]}"; do kill "$pid" 2>/dev/null || true; done
  display_started=()
}

# The id of the first window whose title matches $1, waited for up to
# $2 seconds; fails if none comes.
window_named() {
  local id
  for _ in $(seq $(($2 * 2))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# Writes the screen to $1; fails if the picture is (nearly) one colour,
# which a window that draws nothing gives.
screenshot() {
  local colours
  import -window root "$1"
  colours=$(convert "$1" -format %k info:)
  echo "-- screenshot $1 ($colours colours)"
  [ "$colours" -gt 16 ]
}

# Closes window $1 as its close button would and waits up to 30 s for
# program $2 (a process id) to end; ends it otherwise, and fails.
close_window() {
  xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 2>/dev/null || true
  for _ in $(seq 60); do
    kill -0 "$2" 2>/dev/null || { wait "$2" || true; return 0; }
    sleep 0.5
  done
  kill "$2" 2>/dev/null || true
  return 1
}

windows_path() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
