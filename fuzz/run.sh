#!/usr/bin/env bash
# Builds the row fuzzers with clang and runs each for SECONDS (60 by default) from the seed
# corpus. What they find new stays in a temporary folder; a finding's input (crash-*, leak-*,
# timeout-*) is kept in build-fuzz/findings/VARIANT/, which outlives the run, and named. Exits
# non-zero on any finding.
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
findings="$PWD/$build/findings"
status=0
for variant in default 16 1 scalar; do
    mkdir "$work/$variant"
    mkdir -p "$findings/$variant"
    echo "fuzz: row_fuzzer_$variant for ${seconds}s"
    # The fuzzer's status, not grep's: a finding must not end the loop before it is told.
    set +o pipefail
    "$build/fuzz/row_fuzzer_$variant" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$findings/$variant/" "$work/$variant" fuzz/corpus 2>&1 |
        grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb|ERROR|SUMMARY|Test unit written to'
    fuzzer=${PIPESTATUS[0]}
    set -o pipefail
    if [ "$fuzzer" -ne 0 ]; then
        echo "fuzz: row_fuzzer_$variant found something (status $fuzzer); its input is kept in $findings/$variant/"
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
echo "fuzz: no findings"
