#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: the native build with all unit, render
# and end-to-end tests in parallel, a sanitizer pass (address + undefined) over the engine, game,
# content and render tests and two rendered levels, a short run of every fuzz target, and the
# browser tests of the web build.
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
# The GL driver's own blocks are suppressed by its library, nothing else (the file says why).
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-gl-driver.supp"
# Mesa's shader disk cache writes from a thread of its own; when that thread is still at work as
# a render test exits, the leak checker's stop-the-world pass crashes on it (seen on the labels
# test every time). The cache only saves compile time between runs, so the pass goes without it.
export MESA_SHADER_CACHE_DISABLE=true
# Every engine, game, content and render test in its own process, as in the native pass.
ctest --test-dir build-asan -j "$JOBS" --output-on-failure --timeout 900 \
  -L '^(engine|game|content|render)$'
# Whole rendered levels headless (both ways, a lost run among them), screenshots at phone size.
sanitized_levels=$(mktemp -d)
pids=()
for run in "1 --seed 3 --way future" "2 --seed 8 --way ancient --lose"; do
  set -- $run
  build-asan/app/velquin --headless --autoplay --levels 1 --size 360x640 \
    --screenshots "$sanitized_levels/shots$1" --prefs "$sanitized_levels/prefs$1.json" "${@:2}" \
    >"$sanitized_levels/run$1.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { cat "$sanitized_levels/run$((i + 1)).log"; exit 1; }
done
rm -rf "$sanitized_levels"
unset LSAN_OPTIONS MESA_SHADER_CACHE_DISABLE

echo "== fuzz targets (30 s each, all at once)"
bash scripts/fuzz.sh 30


if [ -x tests/web/run.sh ] && [ "${VELQUIN_SKIP_WEB:-0}" != "1" ]; then
  echo "== web build and browser tests"
  bash tests/web/run.sh
  echo "== web start-up and frame bench (prints only)"
  VELQUIN_WEB_BENCH_LOADS="${VELQUIN_WEB_BENCH_LOADS:-9}" bash bench/web/run.sh ||
    echo "web bench: did not run to its end (it only prints)"
fi
echo "== all tests passed"
