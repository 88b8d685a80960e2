#!/usr/bin/env bash
# Installs what the project needs, builds the game and starts it. Extra arguments go to
# the game (see `playroom --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target playroom
exec ./build/playroom "$@"
