#!/usr/bin/env bash
# Starts the program of the tsan preset (build/tsan, ThreadSanitizer) again
# and again, each time on a fresh Xvfb display with openbox and a session
# bus, and ends it once its main window is mapped, in the two ways it ends
# outside the tests:
#   close  Alt+F4 pressed (XTEST) on the focused main window: openbox asks
#          it to close (WM_DELETE_WINDOW); the program exits with status 0
#   xkill  the X server killed under it: Qt finds the connection broken and
#          calls exit(1)
# each 0, 50 or 200 ms after the window is mapped, or as soon as a picture
# worker is seen running after it (the hidden windows' pictures are made
# after the main window's first paint), so that ends land while a worker
# makes pictures. A start fails on a ThreadSanitizer report on the
# program's threads or any ThreadSanitizer failure (tools/tsan-reports.py;
# reports on Qt's own threads are counted only), an exit by a signal,
# another exit status, or no exit within 60 s.
# Each start's program output goes to build/tsan-start-quit/NN-END-MOMENT.log.
# One PASS/FAIL line per start; exit status 1 if any failed.
# Usage: tools/tsan-start-quit.sh [STARTS]  (default 16: each end at each
# moment twice; build the preset first: cmake --build --preset tsan)
set -uo pipefail
exec </dev/null
cd "$(dirname "$0")/.." || exit 1
starts=${1:-16}
program=$PWD/build/tsan/app/shaft-weight
out=$PWD/build/tsan-start-quit
[ -x "$program" ] || { echo "no $program: build the tsan preset first" >&2; exit 1; }
for tool in Xvfb openbox xdotool xprop dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "$tool missing: tools/install-deps.sh display" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"

tmp=$(mktemp -d)
mkdir -m 700 "$tmp/runtime"
helpers=()
stop_helpers() {
  [ ${#helpers[@]} -eq 0 ] || kill "${helpers[@]}" 2>/dev/null
  wait "${helpers[@]}" 2>/dev/null
  helpers=()
}
bus_pid=
trap 'stop_helpers; [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null; rm -rf "$tmp"' EXIT

unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS DISPLAY
export XDG_RUNTIME_DIR=$tmp/runtime QT_QPA_PLATFORM=xcb
# Every report printed (the program's status kept: exitcode=0), sorted
# afterwards by tools/tsan-reports.py.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:halt_on_error=0:exitcode=0:second_deadlock_stack=1"
# One session bus for all starts, as on a desktop (Qt asks it whether
# assistive technology runs); with none, D-Bus would start one per start
# and leave it behind.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$tmp/bus" 4>"$tmp/bus.pid" \
  >/dev/null 2>&1 || { echo "dbus-daemon did not start" >&2; exit 1; }
bus_pid=$(cat "$tmp/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$tmp/bus")
export DBUS_SESSION_BUS_ADDRESS

# x11_session: a fresh Xvfb with openbox managing it; sets DISPLAY and
# xvfb_pid.
xvfb_pid=
x11_session() {
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb_pid=$!
  helpers+=("$xvfb_pid")
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || return 1
  DISPLAY=:$(cat "$tmp/display")
  export DISPLAY
  openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
  helpers+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  return 1
}

# unnamed PID: how many of the program's threads Qt did not name: the
# window thread, ThreadSanitizer's own, and a picture worker if one runs now
# (the font and icon readers are joined before the window maps).
unnamed() {
  cat /proc/"$1"/task/*/comm 2>/dev/null | grep -cx 'shaft-weight'
}

# exits PID SECONDS: waits for the program to end, at most SECONDS; true if
# it ended (its status in $status).
exits() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt "$deadline" ]; do sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 1
  wait "$1"
  status=$?
}

failed=0
busy=0
ends=(close xkill)
moments=(0 50 200 worker)
for i in $(seq "$starts"); do
  end=${ends[$(((i - 1) % 2))]}
  moment=${moments[$(((i - 1) / 2 % 4))]}
  if [ "$moment" = worker ]; then
    what="start $i: $end once a picture worker runs after the main window maps"
  else
    what="start $i: $end $moment ms after the main window maps"
  fi
  log=$out/$(printf '%02d' "$i")-$end-$moment.log
  session=no
  for _ in 1 2 3; do
    if x11_session; then session=yes; break; fi
    stop_helpers
    unset DISPLAY
  done
  if [ "$session" = no ]; then
    echo "FAIL: $what: Xvfb with openbox did not start"
    sed 's/^/    /' "$tmp/xvfb.log" "$tmp/openbox.log" 2>/dev/null | tail -n 10
    failed=1; continue
  fi
  "$program" >"$log" 2>&1 &
  app=$!
  # Looked for every 20 ms (xdotool's --sync looks every 500 ms, by when
  # the worker may be done).
  window=
  deadline=$((SECONDS + 60))
  while [ -z "$window" ] && [ $SECONDS -lt $deadline ] && kill -0 "$app" 2>/dev/null; do
    window=$(xdotool search --onlyvisible --pid "$app" --name '^Shaft Weight$' 2>/dev/null | head -1)
    [ -n "$window" ] || sleep 0.02
  done
  if [ -z "$window" ]; then
    if kill -0 "$app" 2>/dev/null; then
      echo "FAIL: $what: the main window did not map within 60 s"
      kill -KILL "$app" 2>/dev/null; wait "$app" 2>/dev/null
    else
      wait "$app"
      echo "FAIL: $what: the program ended (status $?) before its main window mapped"
      sed 's/^/    /' "$log" | tail -n 20
    fi
    failed=1; stop_helpers; unset DISPLAY; continue
  fi
  case $moment in
    0) ;;
    worker)
      for _ in $(seq 600); do
        [ "$(unnamed "$app")" -gt 2 ] && break
        sleep 0.005
      done ;;
    *) sleep "0.$(printf '%03d' "$moment")" ;;
  esac
  unnamed=$(unnamed "$app")
  during=
  if [ "$unnamed" -gt 2 ]; then during=', during a picture worker'; busy=$((busy + 1)); fi
  status=
  if [ "$end" = close ]; then
    want=0
    # As a person would: the window focused, Alt+F4 to the window manager;
    # pressed again if a press lands before openbox has taken the window.
    for _ in 1 2 3; do
      xdotool windowfocus --sync "$window" key alt+F4 >/dev/null 2>&1
      exits "$app" 20 && break
    done
  else
    want=1
    kill "$xvfb_pid"
    exits "$app" 60
  fi
  if [ -z "$status" ]; then
    kill -KILL "$app" 2>/dev/null; wait "$app" 2>/dev/null
    echo "FAIL: $what: still running, killed"; failed=1
  elif ! reports=$(/usr/bin/python3 tools/tsan-reports.py "$log"); then
    echo "FAIL: $what$during (exit status $status): ThreadSanitizer reports on the program's threads:"
    printf '%s\n' "$reports" | sed 's/^/    /'
    failed=1
  elif [ "$status" -gt 128 ]; then
    echo "FAIL: $what$during: ended by signal $((status - 128))"; failed=1
  elif [ "$status" != "$want" ]; then
    echo "FAIL: $what$during: exit status $status, not $want"; failed=1
  else
    echo "PASS: $what$during: exit status $status; $(tail -n 1 <<<"$reports" | sed 's/^ThreadSanitizer: //')"
  fi
  stop_helpers
  unset DISPLAY
done

echo "=== $busy of $starts ends came while a picture worker ran"
if [ "$failed" = 0 ]; then echo "=== all $starts starts ended cleanly ($out)"
else echo "=== some starts FAILED (logs in $out)"; fi
exit "$failed"
