#!/usr/bin/env bash
# Renders each wizard page, light and dark, with the Deepin theme in a virtual display. The display
# does not reset when a client leaves: a reset refuses the next client for a moment.
#   scripts/screenshots.sh [build folder] [output folder]
set -euo pipefail
build=${1:-build}
out=${2:-docs/screenshots}
cmake --build "$build" --target orvexa_screenshots >/dev/null
QT_QPA_PLATFORMTHEME=deepin xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tests/screenshots/orvexa_screenshots" "$out"
