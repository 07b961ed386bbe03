#!/usr/bin/env bash
# Start-up of the program against a bare Qt window of the same client size
# with one label, interleaved, each start on a fresh Xvfb display:
#   time to the first painted main window, peak RSS about 1 s after it, and
#   the time from a click on "KOLDAN" to the painted brochure.
# Measured at a scale of 1 and of 2 (QT_SCALE_FACTOR, on a screen twice as
# large), both sides of each pair at the same scale.
# Prints both medians and the medians of the paired ratios (program / bare
# of the same round), so a busy machine slows both sides of each pair.
# With --pieces, each round also starts the program with each start-up
# thread's work left to the window thread (fonts, icon, pictures), and
# prints what each thread gains: the paired ratio without it / with it.
# Run it on an otherwise idle machine: it warns when the load average says
# otherwise.
# Usage: bench/startup.sh [--pieces] [ROUNDS [SCALE ...]]
#   (default 15 rounds at scales 1 and 2; builds the probe if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
pieces=()
if [ "${1:-}" = --pieces ]; then pieces=(program-without-fonts program-without-icon program-without-pictures program-without-pager); shift; fi
rounds=${1:-15}
scales=(1 2)
[ $# -le 1 ] || scales=("${@:2}")
probe=build/dev/bench/startup-probe
if ! command -v Xvfb >/dev/null; then
  sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xvfb
fi
[ -x "$probe" ] || { cmake --preset dev >/dev/null && cmake --build --preset dev --target startup-probe; }
unset QT_QPA_PLATFORM QT_SCALE_FACTOR
export QT_QPA_PLATFORM=xcb

tmp=$(mktemp -d)
xvfb_pid=
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

# One start of the probe on a display of its own at a scale; appends
# "scale kind paint rss click".
run() {
  local scale=$1 kind=$2
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 -screen 0 "$((1280 * scale))x$((1024 * scale))x24" -nolisten tcp 2>/dev/null &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  local out
  out=$(DISPLAY=":$(cat "$tmp/display")" QT_SCALE_FACTOR="$scale" timeout 30 "$probe" "$kind" 2>/dev/null) || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  : >"$tmp/display"
  awk -v scale="$scale" -v kind="$kind" '/first_paint_ms/ {p=$2} /rss_kb/ {r=$2} /click_ms/ {c=$2}
       END {if (p == "" || r == "") exit 1; print scale, kind, p, r, (c == "" ? "-" : c)}' <<<"$out" >>"$tmp/results" ||
    { echo "startup-probe $kind gave no figures" >&2; exit 1; }
}

# The program's start-up threads need the second core: another process busy
# on one of two cores makes them share the window thread's, and the ratios
# then say more about that process than about the program.
read -r load _ </proc/loadavg
if awk -v load="$load" -v cores="$(nproc)" 'BEGIN { exit !(load > cores / 4) }'; then
  echo "warning: load average $load on $(nproc) cores: other processes will slow the program's start-up threads" >&2
fi

for i in $(seq "$rounds"); do
  for scale in "${scales[@]}"; do
    if [ $((i % 2)) = 1 ]; then run "$scale" bare; run "$scale" program; else run "$scale" program; run "$scale" bare; fi
    for piece in ${pieces[@]+"${pieces[@]}"}; do run "$scale" "$piece"; done
  done
done

/usr/bin/python3 - "$tmp/results" "$rounds" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
med = statistics.median
print(f"rounds {sys.argv[2]} (interleaved, fresh Xvfb per start)")
for scale in sorted({r[0] for r in rows}, key=float):
    bare = [r for r in rows if r[0] == scale and r[1] == 'bare']
    prog = [r for r in rows if r[0] == scale and r[1] == 'program']
    paint_b, paint_p = [float(r[2]) for r in bare], [float(r[2]) for r in prog]
    rss_b, rss_p = [int(r[3]) for r in bare], [int(r[3]) for r in prog]
    clicks = [float(r[4]) for r in prog if r[4] != '-']
    print(f"scale {scale}")
    print(f"  bare     first paint {med(paint_b):7.1f} ms   peak RSS {med(rss_b) / 1024:6.1f} MB")
    print(f"  program  first paint {med(paint_p):7.1f} ms   peak RSS {med(rss_p) / 1024:6.1f} MB")
    print(f"  paired ratio program/bare: first paint {med([p / b for p, b in zip(paint_p, paint_b)]):.2f} x"
          f"   peak RSS {med([p / b for p, b in zip(rss_p, rss_b)]):.2f} x")
    print(f"  click on KOLDAN to painted brochure: median {med(clicks):.1f} ms, max {max(clicks):.1f} ms")
    for kind in sorted({r[1] for r in rows if r[1].startswith('program-without-')}):
        without = [r for r in rows if r[0] == scale and r[1] == kind]
        pairs = list(zip(without, prog))
        print(f"  {kind[len('program-without-'):]} thread gains: without it / with it, first paint "
              f"{med([float(w[2]) / float(p[2]) for w, p in pairs]):.3f} x, peak RSS "
              f"{med([int(w[3]) / int(p[3]) for w, p in pairs]):.3f} x, click "
              f"{med([float(w[4]) for w, p in pairs if w[4] != '-']):.1f} ms")
EOF
