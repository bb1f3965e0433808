#!/usr/bin/env bash
# Size report of the web page: what the page loads to start (index.html, page.js, velquin.js,
# velquin.wasm, and velquin.data when data is packed), raw and gzipped (gzip -9), and its total
# against the goal of 350 KB gzipped (358400 bytes); the files fetched only after the start (the
# manifest, its icons and the service worker) are listed apart.
# Usage: scripts/web-size.sh [page-folder] [--check]   (--check: exit 1 when over the goal)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
folder=""
check=0
for a in "$@"; do
  case "$a" in
    --check) check=1 ;;
    *) folder="$a" ;;
  esac
done
if [ -z "$folder" ]; then
  folder="$root/build-web/site"
fi
if [ ! -f "$folder/index.html" ]; then
  echo "web-size: no page in $folder; run scripts/build-web.sh first" >&2
  exit 1
fi

goal=$((350 * 1024))
total_raw=0
total_gz=0
later_gz=0
printf '%-28s %12s %12s\n' "file" "raw bytes" "gzip bytes"
while IFS= read -r -d '' f; do
  raw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  name="${f#"$folder"/}"
  case "$name" in
    index.html | page.js | velquin.js | velquin.wasm | velquin.data)
      total_raw=$((total_raw + raw))
      total_gz=$((total_gz + gz))
      printf '%-28s %12d %12d\n' "$name" "$raw" "$gz"
      ;;
    *)
      # The manifest, the icons and the service worker: fetched after the first frame (the
      # worker keeps them for offline play) or only when the page is installed.
      later_gz=$((later_gz + gz))
      printf '%-28s %12d %12d  (after the start)\n' "$name" "$raw" "$gz"
      ;;
  esac
done < <(find "$folder" -type f -print0 | sort -z)
printf '%-28s %12d %12d\n' "total to start" "$total_raw" "$total_gz"
[ "$later_gz" -gt 0 ] && printf '%-28s %12s %12d\n' "after the start" "" "$later_gz"
if [ "$total_gz" -le "$goal" ]; then
  awk -v g="$total_gz" -v m="$goal" \
    'BEGIN { printf "within the goal: %d of %d bytes gzipped (%.1f%%)\n", g, m, g * 100 / m }'
else
  printf 'OVER the goal: %d of %d bytes gzipped\n' "$total_gz" "$goal"
  [ "$check" = 1 ] && exit 1
fi
exit 0
