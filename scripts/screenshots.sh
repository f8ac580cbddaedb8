#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders each wizard page, the list of installed programs and the About dialog, light and dark, in
# each language the program speaks, with the Deepin theme in a virtual display: one folder per
# locale. The display does not reset when a client leaves: a reset refuses the next client for a
# moment.
#   scripts/screenshots.sh [build folder] [output folder]
set -euo pipefail
build=${1:-build}
out=${2:-docs/screenshots}
cmake --build "$build" --target orvexa_screenshots >/dev/null
for locale in zh_CN en_US zh_TW; do
    mkdir -p "$out/$locale"
    LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 LANGUAGE= QT_QPA_PLATFORMTHEME=deepin \
        xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$build/tests/screenshots/orvexa_screenshots" "$out/$locale"
done
