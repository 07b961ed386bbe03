#!/usr/bin/env bash
# Start-up to the first painted window and peak memory: the program's main
# window (with the hidden brochure created) against a bare Qt window of the
# same size, each started RUNS times, medians printed.
# Usage: bench/startup.sh [RUNS]   (after tools/test.sh or a dev build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
probe=build/dev/bench/startup-probe
[ -x "$probe" ] || { cmake --preset dev >/dev/null && cmake --build --preset dev --target startup-probe; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
for kind in bare program; do
  times=(); rss=()
  for _ in $(seq "$runs"); do
    out=$("$probe" "$kind" 2>/dev/null)
    times+=("$(awk '/first_paint_ms/ {print $2}' <<<"$out")")
    rss+=("$(awk '/max_rss_kb/ {print $2}' <<<"$out")")
  done
  printf '%-8s first paint %6s ms   peak RSS %7s kB   (median of %d)\n' "$kind" \
    "$(printf '%s\n' "${times[@]}" | median)" "$(printf '%s\n' "${rss[@]}" | median)" "$runs"
done
