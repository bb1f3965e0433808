#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address + undefined sanitizers) into build-fuzz/ (or
# $VELQUIN_FUZZ_BUILD_DIR) and runs them all at once, each for SECONDS (default 30), seeded from
# the shipped files. A crash, a hang or a leak fails the run and leaves its input under
# build-fuzz/findings/<target>/ (turn it into a regular test: docs/fuzzing.md).
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     targets: prefs level game recording anim sound
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(prefs level game recording anim sound)
BUILD_DIR="${VELQUIN_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${VELQUIN_JOBS:-$(nproc)}"

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  GENERATOR=()
  command -v ninja >/dev/null 2>&1 && GENERATOR=(-G Ninja)
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELQUIN_FUZZ=ON -DVELQUIN_TESTS=OFF -DVELQUIN_BENCH=OFF
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

# Seeds: the shipped level and tuning files, and small samples of the other formats.
seeds() {
  case "$1" in
    level) echo content/levels ;;
    game | sound) echo content/data ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}

export VELQUIN_CONTENT="$PWD/content"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$t"
  findings="$BUILD_DIR/findings/$t"
  mkdir -p "$work" "$findings"
  "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" $(seeds "$t") >"$BUILD_DIR/fuzz_$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!TARGETS[@]}"; do
  t="${TARGETS[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^Done' "$BUILD_DIR/fuzz_$t.log" | tail -1)"
  else
    failed=1
    echo "fuzz $t: FAILED (log: $BUILD_DIR/fuzz_$t.log, input under $BUILD_DIR/findings/$t/)"
    grep -E 'ERROR|SUMMARY|Test unit written' "$BUILD_DIR/fuzz_$t.log" | head -5
  fi
done
exit "$failed"
