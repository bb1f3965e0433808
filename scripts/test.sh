#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: the native build with all unit, render
# and end-to-end tests in parallel, a sanitizer pass (address + undefined) over the engine and game
# tests, and the browser tests of the web build.
set -euo pipefail
cd "$(dirname "$0")/.."
export LIBGL_ALWAYS_SOFTWARE=1
JOBS="${VELQUIN_JOBS:-$(nproc)}"

bash scripts/setup.sh

echo "== native build and tests"
bash scripts/build.sh
ctest --test-dir build -j "$JOBS" --output-on-failure --timeout 600

echo "== sanitizer pass (address, undefined)"
VELQUIN_BUILD_DIR=build-asan bash scripts/build.sh -DVELQUIN_SANITIZE=ON -DVELQUIN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every engine, game and content test in its own process, as in the native pass.
ctest --test-dir build-asan -j "$JOBS" --output-on-failure --timeout 900 \
  -L '^(engine|game|content)$'


if [ -x tests/web/run.sh ] && [ "${VELQUIN_SKIP_WEB:-0}" != "1" ]; then
  echo "== web build and browser tests"
  bash tests/web/run.sh
fi
echo "== all tests passed"
