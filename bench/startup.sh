#!/usr/bin/env bash
# Start-up of the program against a bare Qt window of the same client size
# with one label (bench/bare_window.cpp), as the X server sees them.
# Each start is on a fresh Xvfb (no window manager), made by
# build/dev/bench/startup-observer (bench/startup_observer.cpp): it reads
# CLOCK_MONOTONIC, forks and execs the program as a user starts it, and
# reads from the X server when its windows map and draw (DAMAGE) and clicks
# through XTEST. Its figures go, a line a start, to a results file, which
# python3 turns into the tables:
#   first paint   process start to the last damage of the main window's first
#                 burst of drawing after it maps (a burst ends at 100 ms
#                 without damage)
#   peak memory   VmHWM of the process about 1 s after that paint
#   brochure      a click on "KOLDAN" as a hand makes it (the button held a
#                 tenth of a second), from its release to the brochure
#                 mapped, and to the last damage of its first burst; the
#                 same click on the bare window opens a bare second window
#                 of the brochure's size, the floor it is measured against
# Rounds are interleaved (bare and program alternate, the order swapped
# every other round) at a scale of 1 and of 2 (QT_SCALE_FACTOR, on a screen
# twice as large); it prints the medians and the medians of the paired
# ratios (program / bare of the same round), so a busy machine slows both
# sides of each pair. With --busy, a plain busy loop at normal priority keeps
# one core busy during the whole run. Without it the run should have the
# machine to itself: it warns when the load average says otherwise.
# Usage: bench/startup.sh [--busy] [--display N] [ROUNDS [SCALE ...]]
#   (default 15 rounds at scales 1 and 2; each Xvfb on display :N, or on
#   one Xvfb picks; builds what it starts)
set -euo pipefail
cd "$(dirname "$0")/.."
busy=
display=
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) busy=1; shift ;;
    --display) display=":$2"; shift 2 ;;
    *) break ;;
  esac
done
rounds=${1:-15}
scales=(1 2)
[ $# -le 1 ] || scales=("${@:2}")

tools/install-deps.sh bench >/dev/null
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target shaft-weight bare-window startup-observer >/dev/null
observer=build/dev/bench/startup-observer
program=build/dev/app/shaft-weight
bare=build/dev/bench/bare-window
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
export QT_QPA_PLATFORM=xcb

tmp=$(mktemp -d)
[ -n "${XDG_RUNTIME_DIR:-}" ] || { export XDG_RUNTIME_DIR=$tmp/runtime; mkdir -m 700 "$XDG_RUNTIME_DIR"; }
xvfb_pid=
busy_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$busy_pid" ] || kill "$busy_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# One start of the program or the bare window on a fresh Xvfb at a scale;
# appends "scale kind first-paint peak-memory brochure-mapped brochure-painted",
# then the observer's own median and largest delay and its processor time,
# the time from the first damage of the main window's first burst to its
# last, and whether the observer ran at real-time priority.
run() {
  local scale=$1 kind=$2 command
  if [ "$kind" = program ]; then command=$program; else command=$bare; fi
  # the centre of "KOLDAN", 57 x 57 at (280, 4); the bare window opens its
  # second window on a click anywhere
  : >"$tmp/display"
  Xvfb ${display:+"$display"} -displayfd 3 -screen 0 "$((1280 * scale))x$((1024 * scale))x24" -nolisten tcp \
    3>"$tmp/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || { echo "Xvfb did not start${display:+ on $display}" >&2; exit 1; }
  local status=0
  DISPLAY=":$(head -n1 "$tmp/display")" QT_SCALE_FACTOR="$scale" timeout 120 \
    "$observer" --scale "$scale" --size 342,415 --click 308,32 -- "$command" \
    >"$tmp/out" 2>"$tmp/err" || status=$?
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  if [ "$status" != 0 ]; then
    echo "startup-observer on the $kind at a scale of $scale failed:" >&2
    cat "$tmp/err" >&2
    exit 1
  fi
  awk -v scale="$scale" -v kind="$kind" '{v[$1] = $2}
       END {print scale, kind, v["first_paint_ms"], v["peak_rss_kb"],
              ("brochure_mapped_ms" in v ? v["brochure_mapped_ms"] : "-"),
              ("brochure_paint_ms" in v ? v["brochure_paint_ms"] : "-"),
              v["observer_delay_median_ms"], v["observer_delay_max_ms"], v["observer_cpu_ms"],
              v["first_paint_ms"] - v["first_damage_ms"], v["observer_real_time"]}' \
    "$tmp/out" >>"$tmp/results"
}

read -r load_before _ </proc/loadavg
if [ -n "$busy" ]; then
  sh -c 'while :; do :; done' &
  busy_pid=$!
elif awk -v load="$load_before" -v cores="$(nproc)" 'BEGIN { exit !(load > cores / 4) }'; then
  echo "warning: load average $load_before on $(nproc) cores: other processes share the cores with the" \
    "program, and the figures are a busy machine's (--busy measures that on purpose)" >&2
fi

for i in $(seq "$rounds"); do
  for scale in "${scales[@]}"; do
    if [ $((i % 2)) = 1 ]; then run "$scale" bare; run "$scale" program; else run "$scale" program; run "$scale" bare; fi
  done
done
read -r load_after _ </proc/loadavg

/usr/bin/python3 - "$tmp/results" "$rounds" "${busy:+, one core kept busy}" "$load_before" "$load_after" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
med = statistics.median
print(f"rounds {sys.argv[2]} (interleaved, fresh Xvfb per start{sys.argv[3]});"
      f" load average {sys.argv[4]} before, {sys.argv[5]} after")
for scale in sorted({r[0] for r in rows}, key=float):
    bare = [r for r in rows if r[0] == scale and r[1] == 'bare']
    prog = [r for r in rows if r[0] == scale and r[1] == 'program']
    paint_b, paint_p = [float(r[2]) for r in bare], [float(r[2]) for r in prog]
    rss_b, rss_p = [int(r[3]) for r in bare], [int(r[3]) for r in prog]
    mapped, mapped_b = [float(r[4]) for r in prog], [float(r[4]) for r in bare]
    painted, painted_b = [float(r[5]) for r in prog], [float(r[5]) for r in bare]
    print(f"scale {scale}")
    print(f"  bare     first paint {med(paint_b):7.1f} ms   peak memory {med(rss_b) / 1024:6.1f} MB")
    print(f"  program  first paint {med(paint_p):7.1f} ms   peak memory {med(rss_p) / 1024:6.1f} MB")
    print(f"  paired ratio program/bare: first paint {med([p / b for p, b in zip(paint_p, paint_b)]):.2f} x"
          f"   peak memory {med([p / b for p, b in zip(rss_p, rss_b)]):.2f} x")
    spread = [float(r[9]) for r in bare + prog]
    print(f"  first damage to first paint (both): median {med(spread):.1f} ms, max {max(spread):.1f} ms")
    print(f"  click on KOLDAN, from the release: brochure mapped median {med(mapped):.1f} ms,"
          f" max {max(mapped):.1f} ms; painted median {med(painted):.1f} ms, max {max(painted):.1f} ms")
    print(f"  click on the bare window, its second window of the brochure's size: mapped median"
          f" {med(mapped_b):.1f} ms, painted median {med(painted_b):.1f} ms;"
          f" paired ratio brochure/second window painted {med([p / b for p, b in zip(painted, painted_b)]):.2f} x")
print(f"observer: a damage read {med([float(r[6]) for r in rows]):.2f} ms after the request causing it"
      f" (median; max {max(float(r[7]) for r in rows):.1f} ms), {med([float(r[8]) for r in rows]):.0f} ms"
      " of processor time a start (median)")
if any(r[10] != "1" for r in rows):
    print(f"warning: the observer had no real-time priority in {sum(r[10] != '1' for r in rows)} starts:"
          " on a busy machine it may read events late")
EOF
