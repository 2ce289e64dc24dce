#!/usr/bin/env bash
# quillet-convert as a script sees it: each way a run ends has its own status and its messages as
# plain lines on standard error; --help and --version answer on standard output; no GUI library.
set -u
convert=$1
version=$2
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT

mkdir stats other
printf 'Time of report=t1\r\nPages=12\r\n' >stats/a.txt
printf 'Time of report=t2\n' >stats/c.txt
printf 'bad\n' >stats/bad.txt
printf 'Time of report=t3\n' >other/d.txt
p='quillet-convert: '

# name | arguments | status | standard error | output's rows (\r and \n as printf reads them)
while IFS='|' read -r name arguments want said rows; do
    rm -f out.csv
    printf 'before\r\n' >kept.csv
    read -ra words <<<"$arguments"
    "$convert" "${words[@]}" >stdout 2>stderr
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: status $status, not $want: $(cat stderr)"
    [ "$(cat stderr)" = "$(printf '%b' "$said")" ] || fail "$name: said '$(cat stderr)'"
    [ ! -s stdout ] || fail "$name: wrote to standard output: $(cat stdout)"
    output=out.csv
    [[ $arguments == *kept.csv* ]] && output=kept.csv
    if [ "$rows" = "-" ]; then
        [ ! -e "$output" ] || fail "$name: $output made"
    else
        [ "$(cat "$output")" = "$(printf '%b' "$rows")" ] || fail "$name: rows '$(cat -A "$output")'"
    fi
done <<CASES
completed, from a pattern|-o out.csv stats/a.txt stats/c.txt|0|${p}Import completed successfully, file(s) processed = 2|a.txt,t1,12\r\nc.txt,t2\r
options after the files|stats/a.txt --output=out.csv|0|${p}Import completed successfully, file(s) processed = 1|a.txt,t1,12\r
completed with a file skipped|--skip-invalid -o out.csv stats/a.txt stats/bad.txt stats/c.txt|3|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? Yes\n${p}Import completed, errors encountered in 1 file(s)|a.txt,t1,12\r\nc.txt,t2\r
stopped at a wrong first line, its name alone its row|-o out.csv stats/a.txt stats/bad.txt stats/none.txt|4|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? No\n${p}Import terminated without completing.|a.txt,t1,12\r\nbad.txt\r
a missing input|-o out.csv stats/a.txt stats/none.txt stats/c.txt|5|${p}Input file:stats/none.txt doesn't exist|a.txt,t1,12\r
a pattern that matched nothing|-o kept.csv stats/*.csv|5|${p}Input file:stats/*.csv doesn't exist|
an output that cannot be made|-o none/out.csv stats/a.txt|1|${p}Cannot create output file none/out.csv: No such file or directory\n${p}Error number = 76|-
the output is an input|-o stats/a.txt stats/a.txt stats/c.txt|1|${p}Output file:stats/a.txt is also an input file|-
files from two folders|-o kept.csv stats/a.txt other/d.txt|2|${p}the files are not all in one folder: other/d.txt is not in stats/; convert each folder's files in a run of its own\nTry 'quillet-convert --help' for more information.|before\r
no output|stats/a.txt|2|${p}no output given: -o OUTPUT\nTry 'quillet-convert --help' for more information.|-
no file|-o out.csv|2|${p}no statistics file given\nTry 'quillet-convert --help' for more information.|-
an unknown option|--bogus -o out.csv stats/a.txt|2|${p}unrecognized option '--bogus'\nTry 'quillet-convert --help' for more information.|-
-o without its value|stats/a.txt -o|2|${p}option requires an argument -- 'o'\nTry 'quillet-convert --help' for more information.|-
CASES
[ "$(cat stats/a.txt)" = "$(printf 'Time of report=t1\r\nPages=12\r')" ] || fail "an input was changed"

"$convert" -o '' stats/a.txt 2>stderr
[ $? -eq 2 ] || fail "an empty output name: status"
[ "$(cat stderr)" = "quillet-convert: No output file specified" ] || fail "an empty output name: said $(cat stderr)"

# A bare name is found in the current folder; -- lets a name begin with a dash.
cp stats/a.txt ./-dash.txt
"$convert" -o out.csv -- -dash.txt 2>stderr || fail "-- before a dashed name: status $? $(cat stderr)"
[ "$(cat out.csv)" = "$(printf -- '-dash.txt,t1,12\r')" ] || fail "-- before a dashed name: rows"

"$convert" --version >stdout 2>stderr || fail "--version: status $?"
[ "$(head -n 1 stdout)" = "quillet-convert (Quillet) $version" ] ||
    fail "--version: first line '$(head -n 1 stdout)'"
grep -q '^Copyright ' stdout || fail "--version: no copyright line"
"$convert" --help >stdout 2>stderr || fail "--help: status $?"
grep -q '^Usage: quillet-convert \[OPTION\]... -o OUTPUT FILE...$' stdout || fail "--help: no usage"
for status in 0 1 2 3 4 5; do
    grep -q "^  $status  " stdout || fail "--help: exit status $status not listed"
done
[ ! -s stderr ] || fail "--help: wrote to standard error"
rm -f out.csv
"$convert" --help -o out.csv stats/bad.txt >/dev/null || fail "--help among other arguments: status $?"
[ ! -e out.csv ] || fail "--help among other arguments: ran"
"$convert" --version >/dev/full 2>stderr
[ $? -eq 1 ] || fail "--version to a full disk: status"
grep -qx 'quillet-convert: cannot write to standard output: No space left on device' stderr ||
    fail "--version to a full disk: said '$(cat stderr)'"

# A closed standard error must never become the output file.
rm -f out.csv
"$convert" -o out.csv stats/a.txt stats/none.txt 2>&-
[ $? -eq 5 ] || fail "closed standard error: status"
[ "$(cat out.csv)" = "$(printf 'a.txt,t1,12\r')" ] || fail "closed standard error: rows $(cat -A out.csv)"

if readelf -d "$convert" | grep -E 'NEEDED.*(Qt|X11|xcb|GL|wayland)'; then
    fail "links a GUI library"
fi

[ "$failures" -eq 0 ] && echo "quillet-convert: all checks passed"
exit "$failures"
