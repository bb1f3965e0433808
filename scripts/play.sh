#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game and plays it: a window where there is a
# display, otherwise one automatic level headless that writes screenshots and says where.
# Extra arguments go to the game (see `build/app/velquin --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/app/velquin "$@"
