#!/usr/bin/env bash
# Files in flight under Wine: run_generation.exe over FILES small files behind bench/slow_fs.py
# (1 ms before every open and read, as a share answers), reached as Z:, against a sequential cat
# of the same files on Linux through the same mount. Wall-clock medians; the Wine server is kept
# up between runs, so that no run pays for starting it. Figures are of Wine, not of Windows.
# Usage: bench/wine_slow.sh [FILES] [RUNS]   (as root, after scripts/windows_check.sh; Debian:
# hyperfine python3-fusepy fuse3)
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-500}
runs=${2:-5}
build="build-windows"
wine=/usr/lib/wine/wine64
cmake --build "$build" --target run_generation >/dev/null

work=$(mktemp -d)
chmod 755 "$work"
mount=$work/slow
waiter=
cleanup() {
    [ -z "$waiter" ] || kill "$waiter" 2>/dev/null || true
    setpriv --reuid=nobody --regid=nogroup --clear-groups env WINEPREFIX="$work/prefix" \
        wineserver -k 2>/dev/null || true
    if mountpoint -q "$mount"; then
        fusermount -u "$mount" || fusermount -uz "$mount" || true
    fi
    rm -rf "$work" || true
}
trap cleanup EXIT
cp "$build/tools/run_generation.exe" "$work"
mkdir "$work/data" "$mount" "$work/out"
(cd "$work/data" && awk -v files="$files" 'BEGIN {
    for (f = 1; f <= files; f++) {
        name = "job" f ".txt"
        printf "Time of report=12/16/2026 09:%02d\r\n", f % 60 > name
        for (l = 2; l <= 40; l++) printf "Key %d=value %d  \r\n", l, f * l > name
        close(name)
        print name > "../names"
    }
}')
# Older than the read-ahead's settling time, as files a program wrote earlier are.
touch -d '1 hour ago' "$work/data"/*
sleep 2.1
chown -R nobody:nogroup "$work/prefix" "$work/out" "$work/names" 2>/dev/null || true
chown nobody:nogroup "$work" "$work/out" "$work/names"
/usr/bin/python3 bench/slow_fs.py "$work/data" "$mount" 1 2>"$work/slow_fs.log" &
for _ in $(seq 50); do
    if mountpoint -q "$mount"; then break; fi
    sleep 0.1
done
mountpoint -q "$mount" || { cat "$work/slow_fs.log" >&2; exit 1; }

folder="Z:${mount//\//\\}\\"
names="Z:${work//\//\\}\\names"
output="Z:${work//\//\\}\\out\\OUT.CSV"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups
    env HOME="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=C.UTF-8)
"${as_nobody[@]}" "$wine" "$work/run_generation.exe" --folder "$folder" --output "$output" \
    --names-from "$names" >/dev/null 2>&1 || true
"${as_nobody[@]}" wineserver -p || true  # "already running" is as good
mkfifo "$work/wait" && chown nobody "$work/wait"
sleep 100000 >"$work/wait" &
waiter=$!
"${as_nobody[@]}" "$wine" cmd /c pause <"$work/wait" >/dev/null 2>&1 &
sleep 3

median() { sed -n 's/.*"median": *\([0-9.e-]*\).*/\1/p' "$1" | head -1; }
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/cat.json" \
    "cd '$mount' && xargs -a '$work/names' cat >'$work/out/cat'" >/dev/null
hyperfine --style none --warmup 1 --runs "$runs" --prepare "rm -f '$work/out/OUT.CSV'" \
    --export-json "$work/quillet.json" \
    "${as_nobody[*]} $wine '$work/run_generation.exe' --folder '$folder' --output '$output' --names-from '$names' >/dev/null" \
    >/dev/null
[ "$(wc -l <"$work/out/OUT.CSV")" -eq "$files" ] || { echo "wine_slow: no row a file"; exit 1; }
head -1 "$work/names" >"$work/one" && chown nobody "$work/one"
one="Z:${work//\//\\}\\one"
hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/empty.json" \
    "${as_nobody[*]} $wine '$work/run_generation.exe' --folder '$folder' --output '${output}1' --names-from '$one' >/dev/null" \
    >/dev/null
c=$(median "$work/cat.json")
q=$(median "$work/quillet.json")
e=$(median "$work/empty.json")
echo "wine_slow: $files files behind 1 ms a call, median of $runs runs, wall seconds"
echo "  cat on Linux, one file at a time:          $c"
echo "  run_generation.exe under Wine:             $q"
echo "  run_generation.exe, one file, under Wine:  $e   (mostly starting the program)"
awk -v c="$c" -v q="$q" 'BEGIN { printf "  run_generation.exe / cat: %.2f\n", q / c }'
