#!/usr/bin/env bash
# Frame-cost figures of the game in a real window under Xvfb (OpenGL there is Mesa's CPU
# rasteriser, as on a machine without a graphics chip):
#   idle    CPU of the app and the X server on the still menu, 5-25 s after launch
#   memory  peak resident memory from launch to the settled menu (and headless at 1920x1080)
#   iris    the spiral transition menu -> game -> menu: frames per second, slowest frame,
#           median frame time (from --frame-stats)
# Usage: scripts/bench_window.sh [BINARY] [RENDERER]   (RENDERER: auto, software, accelerated)
# Installs Xvfb and Mesa with apt-get when they are missing (as root, or through sudo).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/playroom}
size=1280x720
# Builds from before --renderer and --frame-stats get only the idle figures.
modern=1
"$bin" --help 2>&1 | grep -q -- --frame-stats || modern=0
choice=()
[ $modern = 1 ] && choice=(--renderer "${2:-auto}")

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdpyinfo >/dev/null || need+=(x11-utils)
[ -e /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so ] || ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || need+=(libgl1-mesa-dri)
command -v ps >/dev/null || need+=(procps)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${need[@]}"
fi

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display
# No sound card here: SDL's dummy audio device still mixes in real time, so the music costs
# what it would.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# Idle menu: CPU 5..25 s after launch, peak memory to the menu.
"$bin" --size $size "${choice[@]}" --data-dir "$work/idle" --seconds 27 \
  --log-file "$work/idle.log" >/dev/null 2>&1 &
app=$!
sleep 5
a0=$(ticks $app); x0=$(ticks $xvfb)
sleep 20
a1=$(ticks $app); x1=$(ticks $xvfb)
peak=$(awk '/VmHWM/ {print $2}' "/proc/$app/status")
wait $app || true
chosen=$(grep -o '\[render\] renderer: .*' "$work/idle.log" | head -1 || true)
awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" -v kb="$peak" -v r="$chosen" 'BEGIN {
  printf "%s\n", r
  printf "idle menu CPU (5-25 s): app %.1f %%, X server %.1f %%, together %.1f %% of a core\n",
         100 * a / hz / 20, 100 * x / hz / 20, 100 * (a + x) / hz / 20
  printf "peak memory to the menu: %.0f MiB\n", kb / 1024 }'

# Headless at 1920x1080 (the software renderer into a surface): peak memory to the menu.
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f '%M' -o "$work/headless.kb" "$bin" --headless --size 1920x1080 \
    --data-dir "$work/headless" --seconds 6 >/dev/null 2>&1 || true
  awk '{ printf "peak memory to the menu, headless 1920x1080: %.0f MiB\n", $1 / 1024 }' \
    "$work/headless.kb"
fi

[ $modern = 1 ] || exit 0

# The transition: a tap on the first game button at frame 240, then back through the
# back button (two taps) once the game is up.
cat >"$work/tap.txt" <<'EOF'
240 down 0 175 330
244 up 0 175 330
560 down 0 45 40
564 up 0 45 40
600 down 0 45 40
604 up 0 45 40
EOF
"$bin" --size $size "${choice[@]}" --data-dir "$work/iris" --seconds 14 \
  --replay "$work/tap.txt" --frame-stats "$work/frames.tsv" >/dev/null 2>&1 || true
# A transition frame: one the iris is drawn in. They are the drawn frames from the first tap
# on; times are update + draw + present.
awk -F'\t' 'NR > 1 && $1 >= 242 && $7 == 1 { print $4 + $5 + $6 }' "$work/frames.tsv" |
  sort -g | awk '{ t[NR] = $1 } END {
    if (!NR) { print "no transition frames"; exit }
    printf "transition frames: %d, median %.1f ms, slowest %.1f ms (update + draw + present)\n",
           NR, t[int((NR + 1) / 2)], t[NR] }'
# Frames per second while the iris moves: drawn frames per second of wall time over the
# closing and opening phases (runs of consecutive drawn frames of 30 or more).
awk -F'\t' 'NR > 1 && $1 >= 242 {
    if ($7 == 1) { if (!run) { start = wall; first = $1 } run++; }
    else if (run) { if (run >= 30) { frames += run; secs += wall - start } run = 0 }
    wall += ($3 + $4 + $5 + $6) / 1000
  }
  END { if (secs > 0) printf "transition: %.1f frames per second over %d frames\n", frames / secs, frames }' \
  "$work/frames.tsv"
cp "$work/frames.tsv" "${FRAME_STATS_OUT:-/dev/null}" 2>/dev/null || true
