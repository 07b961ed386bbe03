#!/usr/bin/env bash
# A Wine session that lasts across several of ctest's tests, kept in a folder:
#   start DIR [WxH]     starts a fresh Xvfb (default 1920x1080) with openbox
#                       managing it, which the wineserver needs from its start,
#                       and makes a fresh 64-bit Wine prefix DIR/prefix set up
#                       like a Windows machine: Wine's own fonts (Tahoma, MS
#                       Sans Serif, ...) in its Fonts folder, and for the fonts
#                       Windows has and Wine lacks (Times New Roman, Arial,
#                       Microsoft Sans Serif) the metric-compatible Liberation
#                       fonts renamed to them (tools/windows_fonts.py); no Mono
#                       or Gecko asked for, no debugger started on a crash.
#                       Writes the session's environment (DIR/env) and the
#                       processes it started (DIR/processes: id and start time).
#   run DIR COMMAND...  runs COMMAND in the session's environment.
#   stop DIR            ends every Windows process of the prefix (wineserver
#                       -k) and the processes start started, by their ids, each
#                       only while it is still the process that was started.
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

stop() {
  if [ -f "$dir/env" ]; then
    (. "$dir/env" && wineserver -k 2>/dev/null) || true
  fi
  if [ -f "$dir/processes" ]; then
    local pid when
    while read -r pid when; do
      [ "$(started_at "$pid")" = "$when" ] && kill "$pid" 2>/dev/null || true
    done <"$dir/processes"
    while read -r pid when; do
      for _ in $(seq 50); do [ "$(started_at "$pid")" = "$when" ] || break; sleep 0.1; done
    done <"$dir/processes"
    rm -f "$dir/processes"
  fi
  rm -f "$dir/env"
}

# remember PID: records a process start started.
remember() { echo "$1 $(started_at "$1")" >>"$dir/processes"; }

start() {
  local screen=${1:-1920x1080} display
  stop
  mkdir -p "$dir"
  # Xvfb picks a free display number, or takes the first free one of
  # $WINE_SESSION_DISPLAYS (FIRST-LAST) on a machine whose numbers are shared out.
  local numbers=('') number
  if [ -n "${WINE_SESSION_DISPLAYS:-}" ]; then
    mapfile -t numbers < <(seq "${WINE_SESSION_DISPLAYS%-*}" "${WINE_SESSION_DISPLAYS#*-}" | sed 's/^/:/')
  fi
  for number in "${numbers[@]}"; do
    [ -z "$number" ] || [ ! -e "/tmp/.X${number#:}-lock" ] || continue
    rm -f "$dir/display"
    # shellcheck disable=SC2086  # no number: Xvfb picks one
    Xvfb $number -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp \
      3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
    local xvfb=$!
    for _ in $(seq 100); do [ -s "$dir/display" ] || ! kill -0 $xvfb 2>/dev/null && break; sleep 0.1; done
    if [ -s "$dir/display" ]; then remember $xvfb; break; fi
    kill $xvfb 2>/dev/null || true
  done
  [ -s "$dir/display" ] || { cat "$dir/xvfb.log" >&2; return 1; }
  display=:$(cat "$dir/display")
  # openbox, until it manages the screen (on a loaded machine it has been
  # seen failing to open a display Xvfb had just announced).
  local attempt openbox managing=no
  for attempt in 1 2 3; do
    DISPLAY=$display openbox --sm-disable </dev/null >>"$dir/openbox.log" 2>&1 &
    openbox=$!
    for _ in $(seq 100); do
      if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        managing=yes
        break
      fi
      kill -0 $openbox 2>/dev/null || break
      sleep 0.1
    done
    if [ $managing = yes ]; then remember $openbox; break; fi
    kill $openbox 2>/dev/null || true
    echo "openbox did not manage $display (attempt $attempt)" >&2
  done
  [ $managing = yes ] || { cat "$dir/openbox.log" >&2; return 1; }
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
