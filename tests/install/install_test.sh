#!/usr/bin/env bash
# The installed game: `cmake --install` into a prefix, the tree moved elsewhere, the binary run
# headless to the menu from there; then the Debian package, its files, its dependencies, its
# desktop entry and metainfo.
#   install_test.sh BUILD_DIR SOURCE_DIR tree|package
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
what=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unset PLAYROOM_ASSET_DIR PLAYROOM_GENERATED_DIR PLAYROOM_DATA_DIR

if [ "$what" = tree ]; then
  cmake --install "$build" --prefix "$work/first" --strip > "$work/install.log"
  mv "$work/first" "$work/moved"
  root=$work/moved
  [ -x "$root/bin/playroom" ] || fail "no bin/playroom"
  [ -d "$root/share/playroom/assets/scenes" ] || fail "no assets under share/playroom"
  [ ! -e "$root/bin/playroom-assets.txt" ] || fail "the build folder's pointer to the tree was installed"
  # No path of the source tree or the build folder is compiled in. (A sanitizer build keeps
  # its source file names for its reports: it is never a build that gets installed.)
  if ! grep -q "^PLAYROOM_SANITIZE:BOOL=ON" "$build/CMakeCache.txt"; then
    for path in "$source" "$build"; do
      if grep -aqF "$path" "$root/bin/playroom"; then fail "bin/playroom names $path"; fi
    done
  fi
  # Run from anywhere, with a home of its own: it reaches the menu and makes its clips.
  cd "$work"
  HOME=$work/home XDG_CACHE_HOME=$work/cache "$root/bin/playroom" --headless --size 640x360 \
    --seconds 6 --data-dir "$work/data" --log-file "$work/game.log" \
    --screenshot 5.5:"$work/menu.png" > "$work/out.txt" 2>&1 || { cat "$work/out.txt"; fail "the installed game failed"; }
  [ -s "$work/menu.png" ] || fail "no screenshot"
  grep -q "menu" "$work/game.log" || { cat "$work/game.log"; fail "the menu was not reached"; }
  if grep -qiE "cannot|error|missing" "$work/game.log"; then cat "$work/game.log"; fail "problems logged"; fi
  # The clips made at the first start are exactly those synthesised at build time.
  recipes=$(ls "$source/assets/sounds/"*.txt | wc -l)
  made=$(ls "$work/cache/playroom/sounds/"*.wav | wc -l)
  [ "$recipes" -eq "$made" ] || fail "$made clips for $recipes recipes"
  for wav in "$work/cache/playroom/sounds/"*.wav; do
    cmp -s "$wav" "$build/generated/sounds/$(basename "$wav")" || fail "$(basename "$wav") differs"
  done
  # A second start makes none again.
  HOME=$work/home XDG_CACHE_HOME=$work/cache "$root/bin/playroom" --headless --seconds 1 \
    --data-dir "$work/data" --log-file "$work/second.log" > /dev/null 2>&1
  if grep -q "synthesised" "$work/second.log"; then fail "clips made again"; fi
  echo "installed tree: ok ($(du -sk "$root" | cut -f1) KiB)"
elif [ "$what" = package ]; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" > "$work/cpack.log" 2>&1) \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
  deb=$(ls "$work"/pkg/playroom_*.deb)
  dpkg-deb -c "$deb" > "$work/files.txt"
  for f in ./usr/bin/playroom ./usr/share/applications/org.playroom.Playroom.desktop \
           ./usr/share/metainfo/org.playroom.Playroom.metainfo.xml \
           ./usr/share/icons/hicolor/scalable/apps/org.playroom.Playroom.svg \
           ./usr/share/icons/hicolor/256x256/apps/org.playroom.Playroom.png \
           ./usr/share/playroom/assets/scenes/menu.json ./usr/share/playroom/screenshots/menu.png; do
    grep -qF " $f" "$work/files.txt" || fail "the package lacks $f"
  done
  if grep -qE "\.ttf|\.wav" "$work/files.txt"; then fail "the package carries fonts or clips"; fi
  depends=$(dpkg-deb -f "$deb" Depends)
  for d in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libbox2d fonts-comfortaa fonts-dejavu-core; do
    echo "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
  done
  dpkg-deb -x "$deb" "$work/root"
  desktop-file-validate "$work/root/usr/share/applications/org.playroom.Playroom.desktop"
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.playroom.Playroom.metainfo.xml"
  # The unpacked package runs from its own prefix.
  HOME=$work/home XDG_CACHE_HOME=$work/cache "$work/root/usr/bin/playroom" --headless --seconds 3 \
    --data-dir "$work/data" > "$work/run.txt" 2>&1 || { cat "$work/run.txt"; fail "the packaged game failed"; }
  echo "package: ok, $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, Depends: $depends"
else
  fail "tree or package"
fi
