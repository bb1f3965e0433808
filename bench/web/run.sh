#!/usr/bin/env bash
# The web start-up and frame benchmark (bench/web/startup.js): builds the game's page and the
# floor page when needed, then prints the first-frame ratio and the frame time. Prints only.
#   VELQUIN_WEB_BUILD   build folder (default build-web)   VELQUIN_WEB_NO_BUILD=1  use what is built
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VELQUIN_WEB_BUILD:-$root/build-web}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ "${VELQUIN_WEB_NO_BUILD:-0}" != 1 ]; then
  "$root/scripts/build-web.sh" "$build" velquin_page velquin_web_floor >/dev/null
fi
stamp="$root/web/node_modules/.velquin-lock"
if ! cmp -s "$root/web/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$root/web/package-lock.json" "$stamp"
fi
export VELQUIN_WEB_SITE="$build/site" VELQUIN_WEB_FLOOR="$build/floor"
export NODE_PATH="$root/web/node_modules"
node "$root/bench/web/startup.js" "${VELQUIN_WEB_BENCH_LOADS:-5}"
