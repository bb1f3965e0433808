#!/usr/bin/env bash
# Writes the reference screenshots in tests/visual/reference/ again from the current build (title,
# both ways mid-run, both battles, completed, both failure causes; 360x640, 360x780, 360x840), for
# a change that is meant to alter what the player sees. Look at every picture before committing
# them: `git diff --stat tests/visual/reference` lists the ones that changed. The README shows
# pictures from the same set.
set -euo pipefail
cd "$(dirname "$0")/.."
export LIBGL_ALWAYS_SOFTWARE=1
bash scripts/build.sh
VELQUIN_UPDATE_REFERENCES=1 VELQUIN_CONTENT="$PWD/content" \
  "${VELQUIN_BUILD_DIR:-build}/tests/visual/visual_tests" --gtest_filter='*ReferenceScreens*'
echo "update-reference-images: pictures written to tests/visual/reference/"
git status --short tests/visual/reference || true
