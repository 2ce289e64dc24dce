#!/usr/bin/env bash
# Builds the row fuzzers with clang and runs each for SECONDS (60 by default) from the seed
# corpus; what they find new stays in a temporary folder. Exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build="build-fuzz"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUILLET_GUI=OFF -DQUILLET_FUZZ=ON \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The fuzzers alone: the driver and the benchmark of this build are of no use here.
cmake --build "$build" --target row_fuzzer_default row_fuzzer_16 row_fuzzer_1 row_fuzzer_scalar

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # the harness's own folder goes there too
for variant in default 16 1 scalar; do
    mkdir "$work/$variant"
    echo "fuzz: row_fuzzer_$variant for ${seconds}s"
    "$build/fuzz/row_fuzzer_$variant" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$work/$variant/" "$work/$variant" fuzz/corpus 2>&1 |
        grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb|ERROR|SUMMARY'
done
echo "fuzz: no findings"
