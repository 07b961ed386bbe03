#!/usr/bin/env bash
# Checks bench/startup-observer against what it should see, each start on a
# fresh Xvfb as in bench/startup.sh:
#   delay   the bare window started by a shell that sleeps 0 s, then execs
#           it, and by one that sleeps 0.2 s, interleaved: the paired
#           difference of their first paints should be 200 ms
#   pixels  the bare window and the program started with bench/pixel_poll.py
#           beside the observer, reading the window's pixels over and over:
#           the pixels should change between the last read that saw the old
#           ones and the first that saw the new, and the observer read the
#           burst's first damage no later than that
# Usage: bench/observer_check.sh [--display N] [ROUNDS]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
display=
if [ "${1:-}" = --display ]; then display=":$2"; shift 2; fi
rounds=${1:-10}
tools/install-deps.sh bench >/dev/null
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target shaft-weight bare-window startup-observer >/dev/null
observer=build/dev/bench/startup-observer
bare=build/dev/bench/bare-window
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1

tmp=$(mktemp -d)
[ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR=$tmp/runtime; mkdir -m 700 "$XDG_RUNTIME_DIR"; }
xvfb_pid=
poll_pid=
cleanup() {
  [ -z "$poll_pid" ] || kill "$poll_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb() {
  : >"$tmp/display"
  Xvfb ${display:+"$display"} -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  DISPLAY=":$(head -n1 "$tmp/display")"
  export DISPLAY
}
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# observe NAME COMMAND...: the observer's first paint of a start, in ms.
observe() {
  start_xvfb
  "$observer" --size 342,415 -- "$@" >"$tmp/out" 2>"$tmp/err" || { cat "$tmp/err" >&2; exit 1; }
  stop_xvfb
  awk '$1 == "first_paint_ms" {print $2}' "$tmp/out"
}

echo "delay: first paint after sleep 0.2 minus after sleep 0, $rounds pairs"
for i in $(seq "$rounds"); do
  if [ $((i % 2)) = 1 ]; then
    now=$(observe sh -c "sleep 0; exec $bare"); late=$(observe sh -c "sleep 0.2; exec $bare")
  else
    late=$(observe sh -c "sleep 0.2; exec $bare"); now=$(observe sh -c "sleep 0; exec $bare")
  fi
  echo "$now $late"
done | /usr/bin/python3 -c '
import statistics, sys
pairs = [tuple(map(float, line.split())) for line in sys.stdin]
differences = sorted(late - now for now, late in pairs)
print(f"  after sleep 0 median {statistics.median(p[0] for p in pairs):.1f} ms; difference median"
      f" {statistics.median(differences):.1f} ms (from {differences[0]:.1f} to {differences[-1]:.1f})")'

echo "pixels: when the window's pixels changed, beside the observer's reading of the damage"
for i in $(seq "$rounds"); do
  for command in "$bare" build/dev/app/shaft-weight; do
    start_xvfb
    nice -n -10 bench/pixel_poll.py 342 415 >"$tmp/poll" 2>/dev/null &
    poll_pid=$!
    for _ in $(seq 200); do grep -q ready "$tmp/poll" && break; sleep 0.05; done
    "$observer" --size 342,415 --trace -- "$command" >"$tmp/out" 2>"$tmp/trace" || { cat "$tmp/trace" >&2; exit 1; }
    wait "$poll_pid"
    poll_pid=
    stop_xvfb
    /usr/bin/python3 - "$tmp/out" "$tmp/trace" "$tmp/poll" "$(basename "$command")" <<'EOF'
import re, sys
figures = dict(line.split() for line in open(sys.argv[1]))
start = float(re.search(r"started at ([\d.]+)", open(sys.argv[2]).read()).group(1))
changes = [tuple(float(x) - start for x in re.findall(r"[\d.]+(?= (?:and|ms))", line))
           for line in open(sys.argv[3]) if line.startswith("pixels changed")]
first, last = float(figures["first_damage_ms"]), float(figures["first_paint_ms"])
if not changes:
    sys.exit(print(f"  {sys.argv[4]:13} damage from {first:7.2f} to {last:7.2f} ms; the poller's first read"
                   " came after the window had painted"))
after, by = changes[-1]
print(f"  {sys.argv[4]:13} damage from {first:7.2f} to {last:7.2f} ms; pixels changed after {after:7.2f}"
      f" and by {by:7.2f} ms ({len(changes)} change); first damage read {by - first:+.2f} ms before that"
      + ("" if after <= last and first <= by else "  NOT CONSISTENT"))
EOF
  done
done
