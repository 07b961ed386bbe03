#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in six
# stages; the first three are a CMake preset each, built with -Werror:
#   1. dev: the program, core_tests, window_tests (offscreen) and the
#      benchmarks, built with g++; runs every ctest test but the display
#      cases: both test suites and the pictures label (tests/system's OCR of
#      the brochure's sample pictures as the window enlarges them, at scales
#      1 and 2)
#   2. sanitize: the same program and both test suites, window tests
#      included, under AddressSanitizer + UBSan (LeakSanitizer on)
#   3. fuzz: the five libFuzzer targets (the two parsers, calc-then-format,
#      the parts list, the JPEG decoder), built with clang,
#      SHAFT_FUZZ_SECONDS each
#   4. package: tools/package.sh, the Debian package built, checked,
#      installed and started under Xvfb
#   5. display: the dev preset's display label (ctest -L display), the
#      windows on real display servers as the server sees them: one start a
#      case, on Xvfb with openbox, xfwm4, icewm and fluxbox at several scales
#      and screens, on weston and sway (tests/system/display_checks.py)
#   6. windows: tools/windows.sh, the Windows program and its installer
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
  grep -a -E '(FAIL|Failed|\*\*\*|Timeout|[Ee]rror:|AddressSanitizer|LeakSanitizer|runtime error|The following tests)' \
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
stage fuzz preset fuzz
stage package bash tools/package.sh
stage display display
stage windows bash tools/windows.sh

for name in "${failures[@]}"; do why "$name"; done
echo "=== stages"
printf '%s\n' "${summary[@]}"
exit "$failed"
