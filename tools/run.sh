#!/usr/bin/env bash
# Installs what the program needs that is missing, builds it alone (the
# preset "app", in build/app) and starts it, passing on any arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
cmake --preset app >/dev/null
cmake --build --preset app --target shaft-weight
exec build/app/app/shaft-weight "$@"
