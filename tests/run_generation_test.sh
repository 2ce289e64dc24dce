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
expect "answer no: the file's name alone as its row" "$(printf 'a\\b.txt,t,1\r\nbad.txt\r')" \
"$(cat "$dir/out.csv")"
# The run stops after that row: a missing file after it is never looked at.
expect "answer no: nothing after it is read" \
"Error${tab}YesNo${tab}none${tab}Invalid data format in input file:$dir/bad.txt, Line 1\\r\\nDo you wish to skip this file and continue?
Dorvane${tab}OK${tab}none${tab}Import terminated without completing." \
"$("$driver" --answer no --folder "$dir/" --output "$dir/out.csv" bad.txt gone.txt)"
expect "answer no, first: its row alone" "$(printf 'bad.txt\r')" "$(cat "$dir/out.csv")"

expect "folder used unchanged, backslash escaped" \
"Error${tab}OK${tab}critical${tab}Input file:${dir}a\\\\b.txt doesn't exist" \
"$("$driver" --folder "$dir" --output "$dir/out.csv" 'a\b.txt')"

expect "a TAB in a message is escaped" \
"Error${tab}OK${tab}critical${tab}Input file:$dir/a\\tb.txt doesn't exist" \
"$("$driver" --folder "$dir/" --output "$dir/out.csv" "a${tab}b.txt")"

printf 'Time of report=t\r\n' >"$dir/-dash.txt"
expect "-- ends the options" \
"Dorvane${tab}OK${tab}none${tab}Import completed successfully, file(s) processed = 1" \
"$("$driver" --folder "$dir/" --output "$dir/out.csv" -- -dash.txt)"

printf 'a\\b.txt\r\n-dash.txt\r\n' >"$dir/crlf-names"
expect "names listed with CR LF lose the CR" \
"Dorvane${tab}OK${tab}none${tab}Import completed successfully, file(s) processed = 2" \
"$("$driver" --folder "$dir/" --output "$dir/out.csv" --names-from "$dir/crlf-names")"

expect "progress on standard error, when asked" \
"progress${tab}0${tab}2${tab}$dir/a\\\\b.txt
progress${tab}1${tab}2${tab}$dir/-dash.txt" \
"$("$driver" --progress --folder "$dir/" --output "$dir/out.csv" -- 'a\b.txt' -dash.txt 2>&1 >/dev/null)"

# Closed at start, standard output or error must never become the output file.
"$driver" --folder "$dir/" --output "$dir/closed.csv" -- -dash.txt >&- 2>"$dir/err"
expect "closed standard output: status" 1 "$?"
expect "closed standard output: rows only" "$(printf -- '-dash.txt,t\r')" "$(cat "$dir/closed.csv")"
grep -q '^run_generation: cannot write to standard output' "$dir/err" ||
    { echo "FAIL no word on a closed standard output"; failures=$((failures + 1)); }
"$driver" --folder "$dir/" --output "$dir/closed.csv" -- -dash.txt >/dev/null 2>&-
expect "closed standard error: rows only" "$(printf -- '-dash.txt,t\r')" "$(cat "$dir/closed.csv")"

"$driver" --folder "$dir/" --output "$dir/out.csv" -- -dash.txt >/dev/full 2>"$dir/err"
expect "full standard output: status" 1 "$?"
expect "full standard output: the reason" \
    "run_generation: cannot write to standard output: No space left on device" "$(cat "$dir/err")"

# Signals that would end the run without a word: a reader that goes away, a file-size limit.
big=$(printf 'v%.0s' $(seq 1 2000))
for i in $(seq 1 200); do printf 'Time of report=%s\r\n' "$big" >"$dir/big$i.txt"; done
bigs=()
for i in $(seq 1 200); do bigs+=("big$i.txt"); done
mkfifo "$dir/fifo"
head -c 1 <"$dir/fifo" >/dev/null &
got=$("$driver" --folder "$dir/" --output "$dir/fifo" "${bigs[@]}")
expect "a reader that goes away: status" 0 "$?"
expect "a reader that goes away: the report" \
"Error${tab}OK${tab}none${tab}Cannot write output file $dir/fifo: Broken pipe\r\nError number = 57" "$got"
wait
got=$(ulimit -f 100 && "$driver" --folder "$dir/" --output "$dir/limited.csv" "${bigs[@]}")
expect "a file-size limit: status" 0 "$?"
expect "a file-size limit: the report" \
"Error${tab}OK${tab}none${tab}Cannot write output file $dir/limited.csv: File too large\r\nError number = 61" "$got"
expect "a file-size limit: the rows up to it kept" "$(printf 'big1.txt,%s\r' "$big")" \
    "$(head -n 1 "$dir/limited.csv")"

# --names-from takes a regular file only, and never the output.
for list in "$dir" "$dir/fifo" /dev/zero "$dir/missing"; do
    timeout 10 "$driver" --folder "$dir/" --output "$dir/out.csv" --names-from "$list" >/dev/null 2>&1
    expect "names from $list: usage status" 2 "$?"
done
"$driver" --folder "$dir/" --output "$dir/./names" --names-from "$dir/names" >/dev/null 2>&1
expect "the names list as the output: usage status" 2 "$?"
expect "the names list as the output: kept" "$(printf 'a\\b.txt\nbad.txt')" "$(cat "$dir/names")"

for args in "" "--folder x" "--folder x --output y" "--answer maybe --folder x --output y n" \
    "--folder x --output y --names-from f n" "--bogus --folder x --output y n"; do
    # shellcheck disable=SC2086
    "$driver" $args >/dev/null 2>"$dir/err"
    status=$?
    expect "usage status for '$args'" 2 "$status"
    grep -q '^usage: run_generation' "$dir/err" || { echo "FAIL no usage for '$args'"; failures=$((failures + 1)); }
done

# The work runs in a process of its own, whose end the process started waits for: a caller's
# measure of the run (bash's times, /usr/bin/time, a benchmark) takes in the work's time.
: >"$dir/many"
for i in $(seq 1 10000); do
    printf 'Time of report=t\r\nA=%d\r\n' "$i" >"$dir/m$i.txt"
    echo "m$i.txt" >>"$dir/many"
done
# bash's times: this shell's own line, then its children's, user and system.
children=$( ("$driver" --folder "$dir/" --output "$dir/many.csv" --names-from "$dir/many" \
    >/dev/null; times) | sed -n 2p)
spent=$(echo "$children" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%d", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }')
[ "$spent" -ge 60 ] || { echo "FAIL the work's time is not the started process's: $children"; failures=$((failures + 1)); }
expect "many files, rows" 10000 "$(wc -l <"$dir/many.csv")"

[ "$failures" -eq 0 ] && echo "run_generation: all checks passed"
exit "$failures"
