#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the wizard. With a display it simply runs it. Without one it starts a
# private virtual display (Xvfb), runs the wizard there, saves a screenshot of the
# wizard's own window (ORVEXA_SCREENSHOT, default ./orvexa-screenshot.png), prints
# where it is and stops the wizard. It fails, showing the end of the wizard's log,
# when the wizard dies or has not painted a window within ORVEXA_RUN_TIMEOUT
# seconds (30).
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 path/to/orvexa" >&2
    exit 2
fi
binary=$(readlink -f "$1")
if [ ! -x "$binary" ]; then
    echo "run.sh: $1 is not an executable file; build it first (make build)" >&2
    exit 2
fi
export QT_QPA_PLATFORMTHEME=deepin

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$binary"
fi

shot=${ORVEXA_SCREENSHOT:-$PWD/orvexa-screenshot.png}
limit=${ORVEXA_RUN_TIMEOUT:-30}
if ! [[ $limit =~ ^[0-9]+$ ]]; then
    echo "run.sh: ORVEXA_RUN_TIMEOUT must be a whole number of seconds, not '$limit'" >&2
    exit 2
fi

for tool in Xvfb xauth xdpyinfo xdotool import identify compare convert timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "run.sh: $tool is missing; install what running needs with: bash scripts/deps.sh" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orvexa-run.XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/orvexa-log.XXXXXX")
xvfb_pid=
app_pid=
keep_log=

stop() {
    local pid=$1
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 25); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    [ -n "$app_pid" ] && stop "$app_pid"
    [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
    rm -rf "$work"
    [ -n "$keep_log" ] || rm -f "$log"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

fail() {
    echo "run.sh: $1" >&2
    if [ -n "${2:-}" ]; then
        keep_log=1
        if [ -s "$2" ]; then
            echo "--- last lines of $2 ---" >&2
            tail -n 20 "$2" >&2 || true
        else
            echo "(its log $2 is empty)" >&2
        fi
    fi
    exit 1
}

# A private cookie keeps other local users off this display. The server takes every
# cookie in its file whatever display it is written for; clients look theirs up by
# number, which only the server knows once it has chosen one.
export XAUTHORITY=$work/Xauthority
: >"$XAUTHORITY"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -displayfd has the server choose a free display itself and write its number once it
# accepts connections, so two runs at once never race for the same number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
deadline=$((SECONDS + 10))
while [ -z "$number" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "the virtual display (Xvfb) did not start" "$work/xvfb.log"
    [ "$SECONDS" -le "$deadline" ] || fail "the virtual display (Xvfb) chose no display within 10 s" "$work/xvfb.log"
    number=$(grep -xE '[0-9]+' "$work/display" || true)
    [ -n "$number" ] || sleep 0.1
done
export DISPLAY=:$number
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
until timeout 5 xdpyinfo >/dev/null 2>&1; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "the virtual display $DISPLAY went away" "$work/xvfb.log"
    [ "$SECONDS" -le "$deadline" ] || fail "the virtual display $DISPLAY did not answer within 10 s" "$work/xvfb.log"
    sleep 0.1
done

# Its own temp folder, removed with ours: a stopped wizard leaves its Orvexa_<n> work folder behind.
mkdir "$work/tmp"
TMPDIR=$work/tmp "$binary" >"$log" 2>&1 </dev/null &
app_pid=$!
deadline=$((SECONDS + limit))

alive() {
    kill -0 "$app_pid" 2>/dev/null && return 0
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    fail "the wizard exited (status $status) before showing its window" "$log"
}

# Qt marks each of its windows with the process id (_NET_WM_PID); the wizard is the
# largest one that is mapped. Helper windows (clipboard, tooltips) are smaller or unmapped.
window=
while [ -z "$window" ]; do
    alive
    [ "$SECONDS" -le "$deadline" ] || fail "the wizard showed no window within $limit s" "$log"
    best=0
    for id in $(timeout 5 xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true); do
        size=$(timeout 5 xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry:/ {print $2}' || true)
        [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || continue
        area=$((BASH_REMATCH[1] * BASH_REMATCH[2]))
        if [ "$area" -gt "$best" ]; then
            best=$area
            window=$id
        fi
    done
    [ -n "$window" ] || sleep 0.2
done

# A freshly mapped window is one colour until Qt paints it. Once it is not, wait for two
# captures in a row to agree so the picture is not taken halfway through painting; a
# blinking text cursor may keep them from ever agreeing, so that wait is short.
capture() {
    timeout 10 import -window "$window" "$1" 2>>"$work/import.log" || return 1
    local spread
    spread=$(timeout 10 identify -format '%[fx:standard_deviation]' "$1" 2>/dev/null) || return 1
    awk -v s="$spread" 'BEGIN { exit !(s > 0) }'
}
painted=
while [ -z "$painted" ]; do
    alive
    if capture "$work/a.png"; then
        painted=1
    else
        [ "$SECONDS" -le "$deadline" ] ||
            fail "the wizard's window $window stayed one colour (or could not be captured) for $limit s" "$log"
        sleep 0.2
    fi
done
for _ in $(seq 1 10); do
    sleep 0.2
    alive
    capture "$work/b.png" || continue
    if timeout 10 compare -metric AE "$work/a.png" "$work/b.png" null: >/dev/null 2>&1; then
        break
    fi
    mv "$work/b.png" "$work/a.png"
done

convert "$work/a.png" "$shot" || fail "could not write the screenshot to $shot"
echo "No display here: the wizard ran in a virtual display (Xvfb). Screenshot: $shot"
