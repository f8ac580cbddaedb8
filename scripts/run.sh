#!/usr/bin/env bash
# Starts the wizard. Without a display it runs in a virtual one (Xvfb), saves a
# screenshot of the window and prints where it is.
set -euo pipefail
binary=$(readlink -f "$1")
export QT_QPA_PLATFORMTHEME=deepin

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$binary"
fi

shot=${ORVEXA_SCREENSHOT:-$PWD/orvexa-screenshot.png}
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$0" >/tmp/orvexa-run.log 2>&1 &
    pid=$!
    window=
    for _ in $(seq 1 50); do
        sleep 0.2
        window=$(xwininfo -root -tree 2>/dev/null | awk "/800x590/ {print \$1; exit}")
        [ -n "$window" ] && break
    done
    sleep 1
    if [ -n "$window" ]; then
        import -window "$window" "$1"
    else
        import -window root "$1"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' "$binary" "$shot"
echo "No display here: the wizard ran in a virtual display (Xvfb). Screenshot: $shot"
