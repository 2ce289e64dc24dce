#!/usr/bin/env bash
# What a run costs under Wine beside the floor of any conversion: user + system CPU of
# run_generation.exe over FILES small files, against read_floor.exe opening, reading and closing
# the same files with the system's own calls; and the second press with the output in the inputs'
# own folder against the first. Counts the program and every Wine process that serves it (the
# server, the device and service hosts), as the user nobody in a throw-away prefix. Figures are
# of Wine, not of Windows.
# Usage: bench/wine_cost.sh [FILES] [RUNS]   (after scripts/windows_check.sh has built build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-1000}
runs=${2:-3}
# shellcheck source=bench/wine_common.sh
. bench/wine_common.sh
cmake --build "$build" --target run_generation read_floor >/dev/null

cp "$build/tools/run_generation.exe" "$build/bench/read_floor.exe" "$work"
mkdir "$work/data"
(cd "$work/data" && awk -v files="$files" 'BEGIN {
    for (f = 1; f <= files; f++) {
        name = "job" f ".txt"
        printf "Time of report=12/16/2026 09:%02d\r\nPages=%d\r\nStatus=OK  \r\n", f % 60, f > name
        close(name)
        print name > "../names"
    }
}')
chown -R nobody:nogroup "$work"
folder="$(on_z "$work/data")\\"
names=$(on_z "$work/names")
# The prefix is made by a first run.
"${as_nobody[@]}" "$wine" "$work/read_floor.exe" "$folder" "$names" >/dev/null 2>&1 || true
keep_wine_up

# CPU ticks, user + system, of every process of this prefix now: other Wine programs on the
# machine, also run as nobody, are not counted.
ticks_of_prefix() {
    local total=0 proc fields
    for proc in /proc/[0-9]*; do
        [ "$(stat -c %u "$proc" 2>/dev/null)" = 65534 ] || continue
        { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$work/prefix" ||
            continue
        read -ra fields <"$proc/stat" 2>/dev/null || continue
        # The name in parentheses has no spaces for Wine's processes.
        total=$((total + fields[13] + fields[14]))
    done
    echo "$total"
}

# Milliseconds of CPU of one command: its own and its children's, and what the processes that
# outlive it (Wine's server and hosts) spent meanwhile.
cpu_ms() {
    local before after own
    before=$(ticks_of_prefix)
    /usr/bin/time -f '%U %S' -o "$work/time" "${as_nobody[@]}" "$wine" "$@" >/dev/null 2>&1
    own=$(tail -1 "$work/time")
    after=$(ticks_of_prefix)
    awk -v own="$own" -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN {
        split(own, t, " "); printf "%d\n", (t[1] + t[2]) * 1000 + ticks * 1000 / hz }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

floor=() first=() second=()
for _ in $(seq "$runs"); do
    floor+=("$(cpu_ms "$work/read_floor.exe" "$folder" "$names")")
    rm -f "$work/data/OUT.CSV"
    first+=("$(cpu_ms "$work/run_generation.exe" --folder "$folder" \
        --output "${folder}OUT.CSV" --names-from "$names")")
    second+=("$(cpu_ms "$work/run_generation.exe" --folder "$folder" \
        --output "${folder}OUT.CSV" --names-from "$names")")
done
[ "$(wc -l <"$work/data/OUT.CSV")" -eq "$files" ] || { echo "wine_cost: the run wrote no row a file"; exit 1; }
f=$(printf '%s\n' "${floor[@]}" | median)
a=$(printf '%s\n' "${first[@]}" | median)
b=$(printf '%s\n' "${second[@]}" | median)
echo "wine_cost: $files files, median of $runs runs, CPU ms (user + system, Wine's processes too)"
echo "  read_floor.exe (CreateFileW, ReadFile to the end, CloseHandle): $f"
echo "  run_generation.exe, first press (no output yet):               $a"
echo "  run_generation.exe, second press (output among the inputs):    $b"
awk -v f="$f" -v a="$a" -v b="$b" 'BEGIN {
    printf "  first press / floor: %.2f   second press / first press: %.2f\n", a / f, b / a }'
