#!/usr/bin/env bash
# Browser tests of the web build: installs the pinned npm packages (npm ci), builds the web targets
# when needed, then runs tests/web/*.test.js in Debian's headless Chromium, each page served on a
# free 127.0.0.1 port. Exits non-zero on any failure. Works as root (Chromium gets --no-sandbox).
#   VELQUIN_WEB_BUILD   build folder (default build-web)
#   VELQUIN_WEB_NO_BUILD=1      test what is built, do not build
#   VELQUIN_NATIVE_APP  the native program the frame comparison runs (default build/app/velquin,
#                       configured and built here when not given)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VELQUIN_WEB_BUILD:-$root/build-web}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# Pinned from web/package-lock.json; reinstalled only when the lock file changes.
stamp="$root/web/node_modules/.velquin-lock"
if ! cmp -s "$root/web/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$root/web/package-lock.json" "$stamp"
fi

if [ "${VELQUIN_WEB_NO_BUILD:-0}" != 1 ]; then
  targets=(velquin_web_probe_page)
  # The game joins as soon as the app has sources.
  if compgen -G "$root/app/*.cpp" >/dev/null; then targets+=(velquin_page); fi
  "$root/scripts/build-web.sh" "$build" "${targets[@]}"
  # The frame comparison runs the native headless program: built (or brought up to date) here,
  # so a fresh clone needs no other step first.
  if [ -z "${VELQUIN_NATIVE_APP:-}" ]; then
    native=(cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    command -v ninja >/dev/null 2>&1 && native+=(-G Ninja)
    [ -f "$root/build/CMakeCache.txt" ] || "${native[@]}"
    cmake --build "$root/build" -j"${VELQUIN_JOBS:-4}" --target velquin
  fi
fi

export VELQUIN_WEB_PROBE="$build/probe"
# The game's page must answer the test hook velquin_state_json (docs/web.md).
export VELQUIN_WEB_SITE="$build/site"
if ! grep -qs '_velquin_state_json' "$build/site/velquin.js"; then
  echo "web tests: the game's page in $build/site is missing or lacks velquin_state_json" >&2
  exit 1
fi
# What the page loads, raw and gzipped; over the 350 KB gzipped goal fails the run.
bash "$root/scripts/web-size.sh" "$build/site" --check

export VELQUIN_WEB_OUT="${VELQUIN_WEB_OUT:-$build/test-output/web}"
export NODE_PATH="$root/web/node_modules"
mkdir -p "$VELQUIN_WEB_OUT"

# One file at a time: each runs its own Chromium and two of them would fight over two cores.
cd "$root"
node --test --test-concurrency=1 tests/web/
echo "web tests: screenshots in $VELQUIN_WEB_OUT"
