#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (with AddressSanitizer and UBSan) and runs each of them
# for a while; what they find is kept under <build>/fuzz/artifacts-<target>/.
#
#   fuzz/run.sh [seconds per target, default 60]
#
# ORVEXA_FUZZ_BUILD names the build folder (default: build-fuzz beside this folder).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=${ORVEXA_FUZZ_BUILD:-$source_dir/build-fuzz}
seconds=${1:-60}
targets=(mimeinfo desktop elfoffset zsynccontrol elfsections squashfs)

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEXA_FUZZ=ON -DORVEXA_SANITIZE=ON -DORVEXA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-fast_unwind_on_malloc=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
status=0
for name in "${targets[@]}"; do
    corpus=$build/fuzz/corpus-$name
    artifacts=$build/fuzz/artifacts-$name/
    log=$build/fuzz/fuzz_$name.log
    mkdir -p "$corpus" "$artifacts"
    max_len=4096
    [ "$name" = mimeinfo ] || [ "$name" = elfsections ] && max_len=65536
    [ "$name" = squashfs ] && max_len=1048576
    echo "== fuzz_$name, $seconds s"
    # The first corpus folder collects new inputs; the seeds beside this script stay as they are.
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" "$here/corpus/$name" >"$log" 2>&1; then
        grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$log" || true
    else
        status=1
        echo "fuzz_$name found a problem: see $log and $artifacts"
        grep -E 'ERROR|SUMMARY|differs|runtime error' "$log" | head -5 || true
    fi
done
exit $status
