#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the program's tests, benchmarks built (dev preset)
#   2. the program and all its tests, window tests included (offscreen), under
#      AddressSanitizer + UBSan (sanitize preset)
#   3. the core's libFuzzer targets, each for a bounded time (fuzz preset)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen
for preset in dev sanitize fuzz; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
