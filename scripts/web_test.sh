#!/usr/bin/env bash
# Builds the browser build (scripts/web_build.sh) and plays it in headless Chromium with
# touch input (web/test/browser_test.js): splash to menu, a tap into the halves game, the
# volume kept across a reload, the bot playing one game to its end (index.html?autoplay=halves;
# PLAYROOM_WEB_BOT_GAME names another). Prints the download size and the load time;
# screenshots go to build-web/screenshots/. Fails when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

start=$SECONDS
bash scripts/web_build.sh
echo "web_test: web build ready after $((SECONDS - start)) s"

# The test's Node packages (pinned by the lock file), installed beside the build.
step=$SECONDS
dir=build-web/browser-test
mkdir -p "$dir"
if ! cmp -s web/test/package-lock.json "$dir/package-lock.json" || [ ! -d "$dir/node_modules" ]; then
  cp web/test/package.json web/test/package-lock.json "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp web/test/browser_test.js web/make_sw.js web/sw.js "$dir/"
node "$dir/browser_test.js" build-web
echo "web_test: browser test took $((SECONDS - step)) s (all web steps $((SECONDS - start)) s)"
