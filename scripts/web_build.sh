#!/usr/bin/env bash
# Builds the game for the browser into build-web/: index.html, playroom.js, playroom.wasm
# and playroom.data (assets, sound clips and fonts). Builds the libraries first
# (scripts/web_deps.sh, cached) and uses the native sound synthesiser of build/ (built there
# when missing) to render the clips.
#   PLAYROOM_WEB_CACHE   where the libraries are kept (default ~/.cache/playroom-web)
#   PLAYROOM_JOBS        parallel build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
export PLAYROOM_WEB_CACHE=${PLAYROOM_WEB_CACHE:-$HOME/.cache/playroom-web}
jobs=${PLAYROOM_JOBS:-$(nproc 2>/dev/null || echo 2)}
export PLAYROOM_JOBS=$jobs
# emscripten's optimising link runs Node tools that need Debian's Node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

start=$SECONDS
bash scripts/web_deps.sh
echo "web_build: libraries ready after $((SECONDS - start)) s"

# The synthesiser runs on the build machine: the native one.
step=$SECONDS
if [ ! -f build/build.ninja ]; then
  bash scripts/setup.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --target playroom_synth playroom_icon -j "$jobs"
synth=$PWD/build/tools/playroom_synth
icon=$PWD/build/playroom_icon
echo "web_build: native synthesiser ready after $((SECONDS - step)) s"

step=$SECONDS
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLAYROOM_WEB=ON \
  -DPLAYROOM_WEB_PREFIX="$PLAYROOM_WEB_CACHE/prefix" -DPLAYROOM_SYNTH_COMMAND="$synth" -DPLAYROOM_ICON_COMMAND="$icon" >/dev/null
cmake --build build-web -j "$jobs"
echo "web_build: build-web/ built in $((SECONDS - step)) s"
