#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (with AddressSanitizer and UBSan) and runs each of them
# over its seeds and then for a while; what they find is kept under <build>/fuzz/artifacts-<target>/.
# Any failure (a crash, a broken invariant, a timeout, too much memory) fails the script, and the
# path of the input that shows it is printed.
#
#   fuzz/run.sh [seconds per target, default 60] [target ...]
#
# ORVEXA_FUZZ_BUILD names the build folder (default: build-fuzz beside this folder), ORVEXA_FUZZ_JOBS
# the build's parallel jobs (default: all cores).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${ORVEXA_FUZZ_BUILD:-$source_dir/build-fuzz}
jobs=${ORVEXA_FUZZ_JOBS:-$(nproc)}
seconds=${1:-60}
shift || true
# The same list as fuzz/CMakeLists.txt.
all=(mimeinfo desktop elfoffset zsynccontrol elfsections squashfs appstream multipart updateinfo installrecord
    releases startcheck)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEXA_FUZZ=ON -DORVEXA_SANITIZE=ON -DORVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
status=0
for name in "${targets[@]}"; do
    corpus=$build/fuzz/corpus-$name
    artifacts=$build/fuzz/artifacts-$name/
    log=$build/fuzz/fuzz_$name.log
    mkdir -p "$corpus" "$artifacts"
    case $name in
    mimeinfo | elfsections | appstream | releases) max_len=65536 ;;
    multipart | installrecord) max_len=16384 ;;
    squashfs | startcheck) max_len=1048576 ;;
    *) max_len=4096 ;;
    esac
    # The JSON readers need whole stacks to match the suppression of Qt's leak; the slow unwinding
    # costs the others ten times their speed.
    case $name in
    installrecord | releases) unwind=0 ;;
    *) unwind=1 ;;
    esac
    echo "== fuzz_$name, $seconds s"
    # The first corpus folder collects new inputs; the seeds beside this script stay as they are.
    # libFuzzer reads every seed before it starts changing them, so a seed that fails fails here.
    if ASAN_OPTIONS=${ASAN_OPTIONS:-fast_unwind_on_malloc=$unwind} "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$here/corpus/$name" >"$log" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
        grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
    else
        status=1
        echo "fuzz_$name found a problem; its log is $log"
        grep -E 'ERROR|SUMMARY|differs|runtime error|^[A-Za-z].*: "' "$log" | head -5 || true
        found=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")
        echo "the input that shows it: ${found:-(none written)}"
    fi
done
exit $status
