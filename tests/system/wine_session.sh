#!/usr/bin/env bash
# A Wine session that lasts across several of ctest's tests, kept in a folder:
#   start DIR [WxH]     starts a display session (session.py: Xvfb, default
#                       1920x1080, with openbox managing it, which the
#                       wineserver needs from its start) that lasts until stop,
#                       and makes a fresh 64-bit Wine prefix DIR/prefix set up
#                       like a Windows machine: Wine's own fonts (Tahoma, MS
#                       Sans Serif, ...) in its Fonts folder, and for the fonts
#                       Windows has and Wine lacks (Times New Roman, Arial,
#                       Microsoft Sans Serif) the metric-compatible Liberation
#                       fonts renamed to them (tools/windows_fonts.py); no Mono
#                       or Gecko asked for, no debugger started on a crash.
#                       Writes the session's environment (DIR/env) and the
#                       processes it started (DIR/processes: id and start time).
#                       The X display is the first free one of $SHAFT_X_DISPLAYS
#                       (FIRST-LAST) where given, as for every session.py session.
#   run DIR COMMAND...  runs COMMAND in the session's environment.
#   stop DIR            ends every Windows process of the prefix (wineserver
#                       -k) and the display session, by the ids of the
#                       processes start started, each only while it is still
#                       the process that was started.
# The processes started keep no test's output open, so ctest does not wait on
# them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$(dirname "$here")")

usage() { echo "usage: $0 start DIR [WxH] | run DIR COMMAND... | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1 dir=$(realpath -m "$2")
shift 2

# started_at PID: the process's start time (clock ticks since boot), which
# tells it from a later process given the same id.
started_at() { awk '{ print $22 }' "/proc/$1/stat" 2>/dev/null; }

# ours PID WHEN: whether the process PID is still the one started at WHEN.
ours() { [ "$(started_at "$1")" = "$2" ]; }

stop() {
  if [ -f "$dir/env" ]; then
    (. "$dir/env" && wineserver -k 2>/dev/null) || true
  fi
  if [ -f "$dir/processes" ]; then
    # The first is the command the display session runs: once it has ended,
    # session.py ends the X server and openbox, and then itself; after 30 s
    # it is ended by its id (its X server and openbox end with it).
    local pid when first=yes
    while read -r pid when; do
      if [ $first = no ]; then
        for _ in $(seq 300); do ours "$pid" "$when" || break; sleep 0.1; done
      fi
      if ours "$pid" "$when"; then kill "$pid" 2>/dev/null || true; fi
      first=no
    done <"$dir/processes"
    rm -f "$dir/processes"
  fi
  rm -f "$dir/env" "$dir/display"
}

# remember PID: records a process start started.
remember() { echo "$1 $(started_at "$1")" >>"$dir/processes"; }

start() {
  local screen=${1:-1920x1080} display=
  stop
  mkdir -p "$dir"
  # The display session runs a command that writes its own id, session.py's
  # and the display's name, and then waits until stop ends it. Started again
  # when it cannot start: on a loaded machine openbox has been seen failing
  # to open a display Xvfb had just announced.
  local attempt session waiter parent
  for attempt in 1 2 3; do
    rm -f "$dir/display"
    # shellcheck disable=SC2016  # expanded by the command's shell
    setsid /usr/bin/python3 "$here/session.py" --server openbox --size "$screen" --no-buses --log-dir "$dir" \
      -- /bin/sh -c 'echo "$$ $PPID $DISPLAY" >"$1.new" && mv "$1.new" "$1" && exec sleep infinity' \
      sh "$dir/display" </dev/null >"$dir/session.log" 2>&1 &
    session=$!
    for _ in $(seq 600); do [ -s "$dir/display" ] || ! kill -0 $session 2>/dev/null && break; sleep 0.1; done
    if [ -s "$dir/display" ]; then
      read -r waiter parent display <"$dir/display"
      remember "$waiter"
      remember "$parent"
      break
    fi
    kill $session 2>/dev/null || true
    wait $session 2>/dev/null || true
    echo "no display session (attempt $attempt): $(cat "$dir/session.log")" >&2
  done
  [ -n "$display" ] || return 1
  cat >"$dir/env" <<ENV
export DISPLAY=$display
export WINEPREFIX=$dir/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d'
ENV
  . "$dir/env"
  rm -rf "$WINEPREFIX"
  wine wineboot --init </dev/null >"$dir/wineboot.log" 2>&1 || { cat "$dir/wineboot.log" >&2; return 1; }
  wineserver -w
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/* "$fonts/"
  /usr/bin/python3 "$top/tools/windows_fonts.py" "$fonts"
  # Windows draws symbols such as U+2400 from Segoe UI Symbol; FreeSans has them.
  cp /usr/share/fonts/truetype/freefont/FreeSans.ttf "$fonts/"
  echo "Wine session on $DISPLAY ($screen), prefix $WINEPREFIX"
}

case $command in
  start) start "$@" || { stop; exit 1; } ;;
  run)
    [ $# -ge 1 ] || usage
    [ -f "$dir/env" ] || { echo "no Wine session in $dir (start it first)" >&2; exit 1; }
    . "$dir/env"
    exec "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
