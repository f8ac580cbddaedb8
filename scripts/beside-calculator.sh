#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The wizard's first page and its progress page beside deepin-calculator, all drawn in one virtual
# display with the Deepin theme, light and dark: whether the window looks like the other DTK
# applications. Needs deepin-calculator, xsettingsd, xvfb-run and ImageMagick.
#   scripts/beside-calculator.sh [build folder] [output folder]
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-docs/screenshots}")
cmake --build "$build" --target orvexa_screenshots >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/deepin/deepin-calculator" "$work/shots" "$out"
export BUILD=$build OUT=$out WORK=$work
LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 LANGUAGE= QT_QPA_PLATFORMTHEME=deepin \
    xvfb-run -a -s "-screen 0 1280x800x24 -noreset" bash -c '
set -euo pipefail
for theme in light dark; do
    # The calculator keeps its theme in its own settings.
    printf "[General]\ntheme=%s\nwindowX=10\nwindowY=10\n" "$theme" \
        > "$WORK/home/.config/deepin/deepin-calculator/config.config"
    # Without a desktop session, DTK takes the theme from the XSETTINGS of the display, as from the Deepin
    # settings daemon: the calculator follows it even where its own settings say nothing.
    gtk_theme=deepin
    [ "$theme" = light ] || gtk_theme=deepin-dark
    printf "Net/ThemeName \"%s\"\n" "$gtk_theme" > "$WORK/xsettings-$theme"
    xsettingsd -c "$WORK/xsettings-$theme" >/dev/null 2>&1 &
    xsettings=$!
    sleep 1
    HOME=$WORK/home deepin-calculator >/dev/null 2>&1 &
    calculator=$!
    sleep 4
    # The display shows nothing else: its black background is cut away around the window.
    import -window root "$WORK/root-$theme.png"
    convert "$WORK/root-$theme.png" -trim +repage "$WORK/calculator-$theme.png"
    kill "$calculator" "$xsettings"
    wait "$calculator" "$xsettings" 2>/dev/null || true
done
"$BUILD/tests/screenshots/orvexa_screenshots" "$WORK/shots" >/dev/null
for theme in light dark; do
    convert "$WORK/calculator-$theme.png" "$WORK/shots/openfile-empty-$theme.png" \
        "$WORK/shots/installing-$theme.png" -background "#808080" -gravity east -splice 16x0 -gravity north +append \
        "$OUT/beside-calculator-$theme.png"
done
'
ls "$out"/beside-calculator-*.png
