#!/usr/bin/env bash
# Builds the libraries of the browser build with emscripten from Debian's own source
# packages: SDL2, freetype, SDL2_ttf, SDL2_image (PNG through its built-in reader, SVG through
# its built-in rasteriser), Box2D and pugixml. nlohmann-json is header-only and comes from the
# system. Everything lands in one prefix under the cache folder; a library already built
# there is skipped.
#   PLAYROOM_WEB_CACHE   the cache folder (default ~/.cache/playroom-web)
#   PLAYROOM_JOBS        parallel build jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

CACHE=${PLAYROOM_WEB_CACHE:-$HOME/.cache/playroom-web}
PREFIX=$CACHE/prefix
SRC=$CACHE/src
BUILD=$CACHE/build
mkdir -p "$PREFIX" "$SRC" "$BUILD"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# What the browser build and its test need from Debian, besides the native setup.
WEB_PACKAGES=(
  emscripten dpkg-dev python3 cmake ninja-build pkg-config
  nlohmann-json3-dev fonts-comfortaa fonts-dejavu-core
  chromium nodejs npm
)
missing=()
for p in "${WEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # npm ships with some Node builds of their own; do not ask apt for it then.
    if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
    if [ "$p" = nodejs ] && command -v node >/dev/null; then continue; fi
    missing+=("$p")
  fi
done
updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "web_deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  updated=1
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source packages need deb-src entries for this machine's own Debian suites. Those are
# derived from the existing Debian "deb" entries (one-line lists and deb822 .sources files)
# into one file of our own.
ensure_deb_src() {
  local own=/etc/apt/sources.list.d/playroom-deb-src.sources
  if [ -f "$own" ]; then return 0; fi
  if grep -rhsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
       | grep -q debian; then
    return 0
  fi
  if grep -rhsiE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources >/dev/null; then return 0; fi
  local tmp
  tmp=$(mktemp)
  python3 - "$tmp" <<'EOF'
import glob, re, sys
out = []
def debian(uri):
    return "debian.org" in uri or "/debian" in uri
# One-line entries.
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r"\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)", line)
        if not m or not debian(m.group(2)):
            continue
        opts = m.group(1) or ""
        signed = re.search(r"signed-by=(\S+?)\]?(\s|$)", opts)
        entry = ["Types: deb-src", "URIs: " + m.group(2), "Suites: " + m.group(3),
                 "Components: " + m.group(4).strip()]
        if signed:
            entry.append("Signed-By: " + signed.group(1).rstrip("]"))
        out.append("\n".join(entry))
# deb822 stanzas.
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    try:
        text = open(path).read()
    except OSError:
        continue
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            key, value = line.split(":", 1)
            fields[key.strip().lower()] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no" or not debian(fields.get("uris", "")):
            continue
        entry = ["Types: deb-src", "URIs: " + fields["uris"], "Suites: " + fields["suites"],
                 "Components: " + fields.get("components", "main")]
        if "signed-by" in fields:
            entry.append("Signed-By: " + fields["signed-by"])
        out.append("\n".join(entry))
open(sys.argv[1], "w").write("\n\n".join(out) + "\n")
EOF
  if [ ! -s "$tmp" ]; then
    echo "web_deps: no Debian entry in the apt sources to derive deb-src from" >&2
    rm -f "$tmp"
    return 1
  fi
  echo "web_deps: adding deb-src entries in $own"
  $SUDO install -m 644 "$tmp" "$own"
  rm -f "$tmp"
  $SUDO apt-get update -q
  updated=1
}

# The unpacked source tree of a Debian source package (patches applied), fetched once.
fetch_source() {
  local pkg=$1
  local dir
  dir=$(find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  if [ -n "$dir" ]; then echo "$dir"; return 0; fi
  ensure_deb_src >&2
  mkdir -p "$SRC/$pkg"
  if ! (cd "$SRC/$pkg" && apt-get source -q --only-source "$pkg" >&2); then
    if [ "$updated" = 0 ]; then
      $SUDO apt-get update -q >&2
      updated=1
      (cd "$SRC/$pkg" && apt-get source -q --only-source "$pkg" >&2)
    else
      return 1
    fi
  fi
  find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Lean release builds; exceptions on, as the game is compiled.
FLAGS="-O2 -fexceptions"
jobs=${PLAYROOM_JOBS:-$(nproc 2>/dev/null || echo 2)}

# cmake_lib NAME SOURCE-PACKAGE [CMAKE-OPTIONS...]: configures, builds and installs one
# library into the prefix, unless its stamp says it is done.
cmake_lib() {
  local name=$1 pkg=$2
  shift 2
  local stamp=$PREFIX/.built-$name
  if [ -f "$stamp" ]; then echo "web_deps: $name already built"; return 0; fi
  local src
  src=$(fetch_source "$pkg")
  echo "web_deps: building $name from $src"
  local start=$SECONDS
  rm -rf "$BUILD/$name"
  emcmake cmake -S "$src" -B "$BUILD/$name" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$BUILD/$name.configure.log" 2>&1 || {
      tail -n 40 "$BUILD/$name.configure.log" >&2; return 1; }
  cmake --build "$BUILD/$name" -j "$jobs" >"$BUILD/$name.build.log" 2>&1 || {
    tail -n 40 "$BUILD/$name.build.log" >&2; return 1; }
  cmake --install "$BUILD/$name" >"$BUILD/$name.install.log" 2>&1 || {
    tail -n 40 "$BUILD/$name.install.log" >&2; return 1; }
  touch "$stamp"
  echo "web_deps: $name built in $((SECONDS - start)) s"
}

# SDL2: video, events, audio and timers on the browser's canvas; no threads, joystick,
# haptics or sensors. The renderer draws through WebGL (GLES2) with the software one behind.
cmake_lib sdl2 libsdl2 \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
  -DSDL_LOCALE=ON -DSDL_FILE=ON -DSDL_FILESYSTEM=ON -DSDL_MISC=ON \
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=ON -DSDL_RENDER=ON -DSDL_RENDER_D3D=OFF

# freetype without its optional helpers (zlib, bzip2, png, brotli, harfbuzz): the fonts are
# plain TrueType files.
cmake_lib freetype freetype \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# SDL2_ttf on that freetype, without harfbuzz.
cmake_lib sdl2_ttf libsdl2-ttf \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_INSTALL=ON -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
  -Dfreetype_DIR="$PREFIX/lib/cmake/freetype" \
  -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" \
  -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a"

# SDL2_image with PNG (its built-in stb reader, no libpng or zlib) and SVG (its built-in
# rasteriser) only.
cmake_lib sdl2_image libsdl2-image \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_INSTALL=ON -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

# Box2D without its testbed and unit tests.
cmake_lib box2d box2d \
  -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

# pugixml, static.
cmake_lib pugixml pugixml -DPUGIXML_BUILD_TESTS=OFF

# pkg-config files for the libraries whose own builds install none, so that the project's
# CMake finds every library the same way as natively.
write_pc() {
  local file=$PREFIX/lib/pkgconfig/$1.pc
  [ -f "$file" ] && return 0
  mkdir -p "$PREFIX/lib/pkgconfig"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: %s\nDescription: %s (browser build)\nVersion: %s\nRequires: %s\nLibs: %s\nCflags: %s\n' \
    "$PREFIX" "$1" "$1" "$2" "$3" "$4" "$5" >"$file"
}
write_pc SDL2_image 2.6.3 sdl2 '-L${libdir} -lSDL2_image' '-I${includedir}/SDL2'
write_pc SDL2_ttf 2.20.1 'sdl2 freetype2' '-L${libdir} -lSDL2_ttf' '-I${includedir}/SDL2'
write_pc box2d 2.4.1 '' '-L${libdir} -lbox2d' '-I${includedir}'

echo "web_deps: libraries ready in $PREFIX"
