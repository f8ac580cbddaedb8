#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills the command line at random moments of install, replace and uninstall N times (default
# 1000) and checks after each that the data home holds the old state or the new one, never a mix.
#   scripts/torture.sh [N] [BUILD_DIR]      ORVEXA_TORTURE_SEED=... repeats a run
set -euo pipefail
trials=${1:-1000}
build=${2:-build}
cd "$(dirname "$0")/.."
cmake --build "$build" --target tst_transactions -j"$(nproc)" >/dev/null
ORVEXA_TORTURE_TRIALS=$trials QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$build/tests/tst_transactions" killedAtAnyMoment
