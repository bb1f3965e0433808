#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the game for the browser and serves it on 127.0.0.1
# with the URL printed. Open it in a browser (a phone-sized window, or a phone reaching this
# machine through a forwarded port). Add ?autoplay=1 to the URL to watch the automatic player.
# Usage: scripts/play-web.sh [port]   (default 8080; 0 picks a free port)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build-web.sh build-web velquin
exec bash scripts/serve-web.sh build-web/site "${1:-8080}"
