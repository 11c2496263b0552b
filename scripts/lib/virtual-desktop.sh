# Sourced by the scripts that run the tool on a virtual X display under a small window manager.
# The caller sets `work` (a scratch folder) and keeps `started` (the processes to stop, in order);
# stop_everything stops them, last first, and removes `work`.

started=()

stop_everything() {
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
    wait "${started[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}

# Starts Xvfb with a screen of the given size and openbox on it, and exports DISPLAY.
start_virtual_desktop() {
  local width=$1 height=$2
  # Xvfb picks a free display number itself and writes it to the descriptor it is given. Without
  # -noreset it would reset whenever its last client left, such as the probe below.
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  started+=($!)
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { echo "$0: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  # openbox ends at once when it cannot connect, leaving every later window unframed, and once it
  # could not reach a display Xvfb had just named: wait until the display serves a client, and
  # start openbox again if it ended before taking the screen.
  for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
  xprop -root >/dev/null 2>&1 || { echo "$0: Xvfb serves no client on $DISPLAY" >&2; return 1; }
  local window_manager
  for _ in 1 2 3; do
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    window_manager=$!
    for _ in $(seq 50); do
      if [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]]; then
        started+=("$window_manager")
        return 0
      fi
      kill -0 "$window_manager" 2>/dev/null || break
      sleep 0.1
    done
    kill "$window_manager" 2>/dev/null || true
    wait "$window_manager" 2>/dev/null || true
  done
  echo "$0: openbox did not take the screen of $DISPLAY:" >&2
  cat "$work/openbox.log" >&2
  return 1
}

# Starts the demo site of the build in $1 on port $2 and waits until it answers.
start_demo_site() {
  local build_dir=$1 port=$2
  "$build_dir/demo-site/fenlowe-demo-site" "$port" >"$work/site.log" 2>&1 &
  started+=($!)
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && return 0
    sleep 0.05
  done
  echo "$0: the demo site did not start on port $port" >&2
  return 1
}

# Prints the id of the tool's mapped window once the window manager has framed it.
tool_window() {
  local window
  for _ in $(seq 300); do
    window=$(xwininfo -root -tree 2>/dev/null |
      awk '/\("fenlowe" "fenlowe"\)/ && !/ 1x1\+/ && !/has no name/ && !found {found = $1}
           END {print found}')
    if [[ -n "$window" ]] &&
      [[ "$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null)" == *" = "* ]]; then
      echo "$window"
      return 0
    fi
    sleep 0.1
  done
  echo "$0: the tool's window did not appear" >&2
  return 1
}
