#!/usr/bin/env bash
# Builds the web page (WebAssembly + WebGL2) with Debian's emscripten into build-web/ (or $1).
# The game's page lands in <build>/site, the toolchain probe's in <build>/probe. Offline: only the
# toolchain's built-in GLFW and WebGL2 are used. Usage: scripts/build-web.sh [build-dir] [target...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-web}"
shift || true
targets=("$@")
jobs="${VELQUIN_JOBS:-4}"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "build-web: emscripten is not installed; run scripts/setup.sh" >&2
  exit 1
fi
node="$(command -v node || command -v nodejs || true)"
if [ -z "$node" ]; then
  echo "build-web: node is not installed; run scripts/setup.sh" >&2
  exit 1
fi
# The optimiser's JS passes (acorn, terser) come from Debian's node modules folder.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$build" \
    -DCMAKE_BUILD_TYPE="${VELQUIN_WEB_BUILD_TYPE:-Release}" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$node;--no-experimental-fetch"
fi

# The game's page carries icons drawn by the game's own renderer: the native velquin_icon (built in
# the native build folder, configured here when there is none) draws them into <build>/icons.
native="${VELQUIN_NATIVE_BUILD:-$root/build}"
if [ ! -f "$native/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  cmake -S "$root" -B "$native" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$native" -j"$jobs" --target velquin_icon
mkdir -p "$build/icons"
LIBGL_ALWAYS_SOFTWARE=1 "$native/app/velquin_icon" "$build/icons" >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$build" -j"$jobs"
else
  cmake --build "$build" -j"$jobs" --target "${targets[@]}"
fi

for dir in "$build/site" "$build/probe"; do
  if [ -f "$dir/velquin.js" ]; then echo "build-web: page ready in $dir"; fi
done
