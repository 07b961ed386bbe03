#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in seven
# stages; the first four are a CMake preset each, built with -Werror:
#   1. dev: the program, core_tests, window_tests (offscreen) and the
#      benchmarks, built with g++; runs every ctest test but the display
#      cases: both test suites and the pictures label (tests/system's OCR of
#      the brochure's sample pictures as the window enlarges them, at scales
#      1 and 2)
#   2. sanitize: the same program and both test suites, window tests
#      included, under AddressSanitizer + UBSan (LeakSanitizer on)
#   3. tsan: the program, core_tests and window_tests (offscreen) under
#      ThreadSanitizer, then tools/tsan-start-quit.sh: the program started
#      on Xvfb and ended by closing its window or killing the X server;
#      tools/tsan-reports.py fails the stage on any report on the program's
#      own threads (those on Qt's own threads are counted only)
#   4. fuzz: the four libFuzzer targets (the two parsers, calc-then-format,
#      the JPEG decoder), built with clang, SHAFT_FUZZ_SECONDS each
#   5. package: tools/package.sh, the Debian package built, checked,
#      installed and started under Xvfb
#   6. display: the dev preset's display label (ctest -L display), the
#      windows on real display servers as the server sees them: one start a
#      case, on Xvfb with openbox, xfwm4, icewm and fluxbox at several scales
#      and screens, on weston and sway (tests/system/display_checks.py)
#   7. windows: tools/windows.sh, the Windows program and its installer
#      cross-built (Qt and libjpeg for Windows built once into a cache) and
#      tested under Wine
# Every stage runs even when an earlier one failed; the end lists each
# stage's result and time, and the exit status is 1 if any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# preset STAGE [CTEST ARGS]: configure, build and test with the preset of
# that name.
preset() {
  local name=$1
  shift
  cmake --preset "$name" >/dev/null &&
    cmake --build --preset "$name" -j "$jobs" &&
    ctest --preset "$name" -j "$jobs" "$@"
}

# tsan_run COMMAND...: g++ 12's ThreadSanitizer keeps its shadow memory at
# fixed addresses, which a kernel that randomises more than 28 bits of mmap
# addresses can place a library on; such a machine runs it unrandomised.
tsan_run() {
  if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

# tsan: the tsan preset's three targets and its tests, reports written to
# build/tsan/tsan-report.PID, sorted by tools/tsan-reports.py; then the
# start/quit loop.
tsan() {
  tools/install-deps.sh tsan || return 1
  cmake --preset tsan >/dev/null &&
    cmake --build --preset tsan -j "$jobs" || return 1
  local result=0 reports
  rm -f build/tsan/tsan-report.*
  tsan_run ctest --preset tsan -j "$jobs" || result=1
  reports=(build/tsan/tsan-report.*)
  [ -e "${reports[0]}" ] || reports=()
  /usr/bin/python3 tools/tsan-reports.py "${reports[@]}" || result=1
  tsan_run bash tools/tsan-start-quit.sh || result=1
  return "$result"
}

# Each stage's output is also kept in build/ci/STAGE.log; the end repeats,
# for each stage that failed, the lines that say why, since a CI log is
# often read from its end.
summary=()
failed=0
failures=()
mkdir -p build/ci
stage() {
  local name=$1 start=$SECONDS result=passed
  shift
  echo "=== $name"
  "$@" 2>&1 | tee "build/ci/$name.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || { result=FAILED; failed=1; failures+=("$name"); }
  local took=$((SECONDS - start))
  summary+=("$(printf '%-9s %-6s %3dm%02ds' "$name" "$result" $((took / 60)) $((took % 60)))")
}

# why STAGE: the last 40 lines of STAGE's log that name a failure.
why() {
  echo "=== why $1 failed (build/ci/$1.log)"
  grep -a -E '(FAIL|Failed|\*\*\*|Timeout|[Ee]rror:|ThreadSanitizer|AddressSanitizer|LeakSanitizer|runtime error|The following tests)' \
    "build/ci/$1.log" | grep -a -v -E '^(PASS|ok)\b|^\s*[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed ' | tail -n 40
}

# display: what the display cases need, then the dev preset's display
# label, one case at a time (each starts a display server, its buses and the
# program: about 7 minutes in all on two cores).
display() {
  tools/install-deps.sh display || return 1
  cmake --preset dev >/dev/null &&
    cmake --build --preset dev -j "$jobs" &&
    ctest --preset dev -L display
}

stage dev preset dev -LE display
stage sanitize preset sanitize
stage tsan tsan
stage fuzz preset fuzz
stage package bash tools/package.sh
stage display display
stage windows bash tools/windows.sh

for name in "${failures[@]}"; do why "$name"; done
echo "=== stages"
printf '%s\n' "${summary[@]}"
exit "$failed"
