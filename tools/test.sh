#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in four
# stages; the first three are a CMake preset each, built with -Werror:
#   1. dev: the program, core_tests, window_tests (offscreen) and the
#      benchmarks, built with g++; runs both test suites
#   2. sanitize: the same program and both test suites, window tests
#      included, under AddressSanitizer + UBSan (LeakSanitizer on)
#   3. fuzz: the four libFuzzer targets (the two parsers, calc-then-format,
#      the JPEG decoder), built with clang, SHAFT_FUZZ_SECONDS each
#   4. package: tools/package.sh, the Debian package built, checked,
#      installed and started under Xvfb
#   5. display: tools/display-tests.sh, the windows on real display servers
#      (Xvfb with openbox at several screen sizes and scales, weston) as the
#      display server sees them
# Every stage runs even when an earlier one failed; the end lists each
# stage's result and time, and the exit status is 1 if any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# preset STAGE: configure, build and test with the preset of that name.
preset() {
  cmake --preset "$1" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

summary=()
failed=0
stage() {
  local name=$1 start=$SECONDS result=passed
  shift
  echo "=== $name"
  "$@" || { result=FAILED; failed=1; }
  local took=$((SECONDS - start))
  summary+=("$(printf '%-9s %-6s %3dm%02ds' "$name" "$result" $((took / 60)) $((took % 60)))")
}

stage dev preset dev
stage sanitize preset sanitize
stage fuzz preset fuzz
stage package bash tools/package.sh
stage display bash tools/display-tests.sh

echo "=== stages"
printf '%s\n' "${summary[@]}"
exit "$failed"
