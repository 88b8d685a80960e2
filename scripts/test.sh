#!/usr/bin/env bash
# Installs what the project needs, builds it and runs the whole test suite.
#   scripts/test.sh            release-with-debug-info build in build/
#   scripts/test.sh --asan     the same suite under AddressSanitizer and UBSan in build-asan/
# The plain run then builds the browser build and tests it in headless Chromium
# (scripts/web_test.sh); PLAYROOM_SKIP_WEB=1 leaves that out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--asan" ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DPLAYROOM_SANITIZE=ON)
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
if [ "$build" = build ] && [ -z "${PLAYROOM_SKIP_WEB:-}" ]; then
  bash scripts/web_test.sh
fi
