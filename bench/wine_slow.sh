#!/usr/bin/env bash
# Files in flight under Wine: run_generation.exe over FILES small files behind bench/slow_fs.c
# (1 ms before every open and read, as a share answers), reached as Z:, against a sequential cat
# of the same files on Linux through the same mount, and against read_floor.exe, Wine's own
# open/read/close loop over them. Wall-clock medians; the Wine server is kept
# up between runs, so that no run pays for starting it. Figures are of Wine, not of Windows.
# Given FOLDER, the files listed in FOLDER/names are read there, already behind the pass-through
# (bench/compare's slow corpus), and FILES is not used.
# Usage: bench/wine_slow.sh [FILES] [RUNS] [FOLDER]   (as root, after scripts/windows_check.sh;
# Debian: hyperfine fuse3, and pkg-config libfuse3-dev to build slow_fs)
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-500}
runs=${2:-5}
given=${3:-}
# shellcheck source=bench/wine_common.sh
. bench/wine_common.sh
cmake --build "$build" --target run_generation read_floor >/dev/null

mount=$work/slow
undo_first() {
    if mountpoint -q "$mount"; then
        fusermount -u "$mount" || fusermount -uz "$mount" || true
    fi
}
cp "$build/tools/run_generation.exe" "$build/bench/read_floor.exe" "$work"
mkdir "$work/out"
chown nobody:nogroup "$work/out"
if [ -n "$given" ]; then
    data=$given
    files=$(wc -l <"$data/names")
else
    data=$mount
    mkdir "$work/data" "$mount"
    (cd "$work/data" && awk -v files="$files" 'BEGIN {
        for (f = 1; f <= files; f++) {
            name = "job" f ".txt"
            printf "Time of report=12/16/2026 09:%02d\r\n", f % 60 > name
            for (l = 2; l <= 40; l++) printf "Key %d=value %d  \r\n", l, f * l > name
            close(name)
            print name > "names"
        }
    }')
    # Older than the read-ahead's settling time, as files a program wrote earlier are.
    touch -d '1 hour ago' "$work/data"/*
    sleep 2.1  # and their change times, which the touch made now
    # The pass-through runs on Linux: bench/compare's native build makes it.
    native="build-compare"
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLET_GUI=OFF \
        -DBUILD_TESTING=OFF >/dev/null
    grep -q '^FUSE3_FOUND:INTERNAL=1' "$native/CMakeCache.txt" ||
        { echo "wine_slow: slow_fs needs libfuse 3 (Debian: pkg-config libfuse3-dev)" >&2; exit 1; }
    cmake --build "$native" --target slow_fs >/dev/null
    "$native/bench/slow_fs" "$work/data" "$mount" 1 2>"$work/slow_fs.log" &
    for _ in $(seq 50); do
        if mountpoint -q "$mount"; then break; fi
        sleep 0.1
    done
    mountpoint -q "$mount" || { cat "$work/slow_fs.log" >&2; exit 1; }
fi

folder="$(on_z "$data")\\"
names=$(on_z "$data/names")
output="$(on_z "$work/out")\\OUT.CSV"
"${as_nobody[@]}" "$wine" "$work/run_generation.exe" --folder "$folder" --output "$output" \
    --names-from "$names" >/dev/null 2>&1 || true
keep_wine_up

median() { sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$1" | head -1; }
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/cat.json" \
    "cd '$data' && xargs -a names cat >'$work/out/cat'" >/dev/null
hyperfine --style none --warmup 1 --runs "$runs" --prepare "rm -f '$work/out/OUT.CSV'" \
    --export-json "$work/quillet.json" \
    "${as_nobody[*]} $wine '$work/run_generation.exe' --folder '$folder' --output '$output' --names-from '$names' >/dev/null" \
    >/dev/null
[ "$(wc -l <"$work/out/OUT.CSV")" -eq "$files" ] || { echo "wine_slow: no row a file"; exit 1; }
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/floor.json" \
    "${as_nobody[*]} $wine '$work/read_floor.exe' '$folder' '$names' >/dev/null" >/dev/null
head -1 "$data/names" >"$work/one" && chown nobody "$work/one"
one=$(on_z "$work/one")
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/empty.json" \
    "${as_nobody[*]} $wine '$work/run_generation.exe' --folder '$folder' --output '${output}1' --names-from '$one' >/dev/null" \
    >/dev/null
c=$(median "$work/cat.json")
q=$(median "$work/quillet.json")
f=$(median "$work/floor.json")
e=$(median "$work/empty.json")
echo "wine_slow: $files files behind 1 ms a call, median of $runs runs, wall seconds"
echo "  cat on Linux, one file at a time:          $c"
echo "  run_generation.exe under Wine:             $q"
echo "  read_floor.exe under Wine:                 $f"
echo "  run_generation.exe, one file, under Wine:  $e   (mostly starting the program)"
awk -v c="$c" -v q="$q" 'BEGIN { printf "  run_generation.exe / cat: %.2f\n", q / c }'
awk -v f="$f" -v q="$q" 'BEGIN { printf "  run_generation.exe / read_floor.exe: %.2f\n", q / f }'
