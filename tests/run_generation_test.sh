#!/usr/bin/env bash
# The headless driver's interface: its message lines, its answers, its usage errors.
set -u
driver=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

expect() {  # expect NAME EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

printf 'Time of report=t\r\nA=1\r\n' >"$dir/a\\b.txt"
printf 'bad\n' >"$dir/bad.txt"
printf 'a\\b.txt\nbad.txt\n' >"$dir/names"
tab=$'\t'

expect "answer yes" \
"Error${tab}YesNo${tab}none${tab}Invalid data format in input file:$dir/bad.txt, Line 1\\r\\nDo you wish to skip this file and continue?
Dorvane${tab}OK${tab}none${tab}Import completed, errors encountered in 1 file(s)" \
"$("$driver" --folder "$dir/" --output "$dir/out.csv" 'a\b.txt' bad.txt)"
expect "rows" "$(printf 'a\\b.txt,t,1\r')" "$(cat "$dir/out.csv")"

expect "answer no, names from a file" \
"Error${tab}YesNo${tab}none${tab}Invalid data format in input file:$dir/bad.txt, Line 1\\r\\nDo you wish to skip this file and continue?
Dorvane${tab}OK${tab}none${tab}Import terminated without completing." \
"$("$driver" --answer no --folder "$dir/" --output "$dir/out.csv" --names-from "$dir/names")"

expect "folder used unchanged, backslash escaped" \
"Error${tab}OK${tab}critical${tab}Input file:${dir}a\\\\b.txt doesn't exist" \
"$("$driver" --folder "$dir" --output "$dir/out.csv" 'a\b.txt')"

for args in "" "--folder x" "--folder x --output y" "--answer maybe --folder x --output y n" \
    "--folder x --output y --names-from f n" "--bogus --folder x --output y n"; do
    # shellcheck disable=SC2086
    "$driver" $args >/dev/null 2>"$dir/err"
    status=$?
    expect "usage status for '$args'" 2 "$status"
    grep -q '^usage: run_generation' "$dir/err" || { echo "FAIL no usage for '$args'"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "run_generation: all checks passed"
exit "$failures"
