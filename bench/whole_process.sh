#!/usr/bin/env bash
# Whole-process speed of headless play: times `velquin --headless --autoplay` from exec to exit
# (start-up, scene build, every level, the summary) and reports it as game time over real time.
#   bench/whole_process.sh [velquin binary] [--check FACTOR]
# One level is run 10 times (the median counts), then 20 levels in one process; each run starts
# from a fresh preference file. The process's CPU time is shown too (steadier when the machine is
# busy). With --check, exits 1 when a wall-time figure is below FACTOR x real time.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/app/velquin
check=""
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check="$2"; shift 2 ;;
    *) bin="$1"; shift ;;
  esac
done
[ -x "$bin" ] || { echo "whole_process: no $bin (build first)" >&2; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Runs velquin with the given flags on a fresh store; prints "<seconds> <frames> <cpu seconds>"
# (wall time from exec to exit, and the process's user + system time, steadier on a busy machine).
run() {
  rm -f "$tmp/prefs.json"
  local t0 t1 out
  t0=$(date +%s.%N)
  out=$(/usr/bin/time -f 'cpu %U %S' -o "$tmp/cpu" "$bin" --headless --prefs "$tmp/prefs.json" \
    --log platform "$@")
  t1=$(date +%s.%N)
  local frames cpu
  frames=$(sed -n 's/.*summary:.*, \([0-9]*\) frames$/\1/p' <<<"$out")
  cpu=$(awk '/^cpu/ {print $2 + $3}' "$tmp/cpu")
  echo "$(echo "$t1 - $t0" | bc -l) ${frames:-0} ${cpu:-0}"
}

startup=$(run --frames 0 | cut -d' ' -f1)
singles=()
cpus=()
frames1=0
for _ in $(seq 10); do
  read -r s f c < <(run --autoplay --levels 1)
  singles+=("$s")
  cpus+=("$c")
  frames1=$f
done
median=$(printf '%s\n' "${singles[@]}" | sort -g | sed -n 5p)
cpu1=$(printf '%s\n' "${cpus[@]}" | sort -g | sed -n 5p)
read -r s20 f20 c20 < <(run --autoplay --levels 20)

factor() { echo "scale=0; ($2 / 60) / $1" | bc -l; }
x1=$(factor "$median" "$frames1")
x20=$(factor "$s20" "$f20")
printf 'start-up to exit without play: %.3f s\n' "$startup"
printf 'one level:  %.3f s (median of 10) for %.1f s of game: %sx real time\n' "$median" \
  "$(echo "$frames1 / 60" | bc -l)" "$x1"
printf '20 levels:  %.3f s for %.1f s of game: %sx real time (%.4f s a level)\n' "$s20" \
  "$(echo "$f20 / 60" | bc -l)" "$x20" "$(echo "$s20 / 20" | bc -l)"
printf 'cpu time:   one level %.3f s (%sx), 20 levels %.3f s (%sx)\n' "$cpu1" \
  "$(factor "$cpu1" "$frames1")" "$c20" "$(factor "$c20" "$f20")"
if [ -n "$check" ] && { [ "$x1" -lt "$check" ] || [ "$x20" -lt "$check" ]; }; then
  echo "whole_process: below ${check}x real time" >&2
  exit 1
fi
