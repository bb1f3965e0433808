#!/usr/bin/env bash
# Serves the built web page on 127.0.0.1 and prints its URL.
# Usage: scripts/serve-web.sh [page-folder] [port]   (default: build-web/site, else build-web/probe; 8080)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder="${1:-}"
if [ -z "$folder" ]; then
  folder="$root/build-web/site"
  [ -f "$folder/velquin.js" ] || folder="$root/build-web/probe"
fi
if [ ! -f "$folder/velquin.js" ]; then
  echo "serve-web: no built page in $folder; run scripts/build-web.sh first" >&2
  exit 1
fi
exec python3 "$root/web/serve.py" "$folder" --port "${2:-8080}"
