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
printf 'Time of report=t1\r\nPages=12\r\n' >./-dash.txt
printf 'Time of report=t1\r\nPages=12\r\n' >stats/a.txt
printf 'Time of report=t2\n' >stats/c.txt
printf 'bad\n' >stats/bad.txt
printf 'Time of report=t3\n' >other/d.txt
p='quillet-convert: '

# Lists of names: a line each, NUL-separated, with empty lines and no end to the last.
printf 'stats/a.txt\n\nstats/c.txt' >list.txt
printf 'stats/c.txt\0stats/a.txt\0' >list0
mkdir folder.lst
mkfifo fifo.lst
head -c 5000 /dev/zero | tr '\0' x >long.lst
ln -s stats link
left="nothing was written: kept.csv was left as it was"
notMade="nothing was written: out.csv was not made"
usage="Try 'quillet-convert --help' for more information."

# name | arguments | status | standard error | output's rows (\r and \n as printf reads them)
# Each case starts with kept.csv holding "before" and no out.csv.
while IFS='|' read -r name arguments want said rows; do
    rm -f out.csv
    printf 'before\r\n' >kept.csv
    read -ra words <<<"$arguments"
    timeout 20 "$convert" "${words[@]}" >stdout 2>stderr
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
completed, replacing|-o kept.csv stats/a.txt|0|${p}Import completed successfully, file(s) processed = 1|a.txt,t1,12\r
options after the files|stats/a.txt --output=out.csv|0|${p}Import completed successfully, file(s) processed = 1|a.txt,t1,12\r
completed with a file skipped|--skip-invalid -o kept.csv stats/a.txt stats/bad.txt stats/c.txt|3|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? Yes\n${p}Import completed, errors encountered in 1 file(s)|a.txt,t1,12\r\nc.txt,t2\r
stopped at a wrong first line|-o kept.csv stats/a.txt stats/bad.txt stats/c.txt|4|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? No\n${p}Import terminated without completing.\n${p}${left}|before\r
stopped, a new output|-o out.csv stats/a.txt stats/bad.txt|4|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? No\n${p}Import terminated without completing.\n${p}${notMade}|-
stopped, --partial, its name alone its row|--partial -o kept.csv stats/a.txt stats/bad.txt stats/none.txt|4|${p}Invalid data format in input file:stats/bad.txt, Line 1\n${p}Do you wish to skip this file and continue? No\n${p}Import terminated without completing.|a.txt,t1,12\r\nbad.txt\r
a missing input|-o kept.csv stats/a.txt stats/none.txt stats/c.txt|5|${p}Input file:stats/none.txt doesn't exist\n${p}${left}|before\r
a missing input, a new output|-o out.csv stats/a.txt stats/none.txt|5|${p}Input file:stats/none.txt doesn't exist\n${p}${notMade}|-
a missing input, --partial|-o out.csv --partial stats/a.txt stats/none.txt stats/c.txt|5|${p}Input file:stats/none.txt doesn't exist|a.txt,t1,12\r
a pattern that matched nothing|-o kept.csv stats/*.csv|5|${p}Input file:stats/*.csv doesn't exist\n${p}${left}|before\r
a device as an input|-o kept.csv /dev/null|1|${p}Cannot open input file /dev/null: not a regular file\n${p}Error number = 75\n${p}${left}|before\r
an output that cannot be made|-o none/out.csv stats/a.txt|1|${p}Cannot create output file none/out.csv: No such file or directory\n${p}Error number = 76|-
the output is an input|-o stats/a.txt stats/a.txt stats/c.txt|1|${p}Output file:stats/a.txt is also an input file\n${p}nothing was written: stats/a.txt was left as it was|-
one folder spelled two ways|-o out.csv ./stats/a.txt stats/c.txt|0|${p}Import completed successfully, file(s) processed = 2|a.txt,t1,12\r\nc.txt,t2\r
one folder through .. and //|-o out.csv stats/../stats/a.txt stats//c.txt|0|${p}Import completed successfully, file(s) processed = 2|a.txt,t1,12\r\nc.txt,t2\r
one folder through a link|-o out.csv link/a.txt stats/c.txt|0|${p}Import completed successfully, file(s) processed = 2|a.txt,t1,12\r\nc.txt,t2\r
the current folder spelled two ways|-o out.csv ../${PWD##*/}/-dash.txt ./-dash.txt|0|${p}Import completed successfully, file(s) processed = 2|-dash.txt,t1,12\r\n-dash.txt,t1,12\r
files from two folders|-o kept.csv stats/a.txt other/d.txt|2|${p}the files are not all in one folder: other/d.txt is not in stats/; convert each folder's files in a run of its own\n${p}${left}\n${usage}|before\r
a list|-o out.csv --files-from list.txt|0|${p}Import completed successfully, file(s) processed = 2|a.txt,t1,12\r\nc.txt,t2\r
a list after a file|-o out.csv stats/c.txt --files-from=list.txt|0|${p}Import completed successfully, file(s) processed = 3|c.txt,t2\r\na.txt,t1,12\r\nc.txt,t2\r
a NUL-separated list before a file|--null --files-from list0 stats/a.txt -o out.csv|0|${p}Import completed successfully, file(s) processed = 3|c.txt,t2\r\na.txt,t1,12\r\na.txt,t1,12\r
a list with a missing file|-o kept.csv --files-from list.txt stats/none.txt|5|${p}Input file:stats/none.txt doesn't exist\n${p}${left}|before\r
a list that is a folder|-o kept.csv --files-from folder.lst|2|${p}cannot read the list of files folder.lst: it is a folder\n${p}${left}\n${usage}|before\r
a list that is missing|-o kept.csv --files-from none.lst stats/a.txt|2|${p}cannot read the list of files none.lst: No such file or directory\n${p}${left}\n${usage}|before\r
a list that is a device|-o kept.csv --files-from /dev/zero|2|${p}cannot read the list of files /dev/zero: it is a device, not a file\n${p}${left}\n${usage}|before\r
a FIFO without a writer|-o kept.csv --files-from fifo.lst|2|${p}no statistics file given\n${p}${left}\n${usage}|before\r
a list of one long line|-o kept.csv --files-from long.lst|2|${p}cannot read the list of files long.lst: it holds a name longer than 4096 bytes (a list of NUL-separated names needs --null)\n${p}${left}\n${usage}|before\r
no output|stats/a.txt|2|${p}no output given: -o OUTPUT\n${usage}|-
a second output|-o kept.csv stats/a.txt -o out.csv|2|${p}more than one output given: -o OUTPUT once\n${usage}|before\r
no file|-o out.csv|2|${p}no statistics file given\n${usage}|-
an unknown option|--bogus -o out.csv stats/a.txt|2|${p}unrecognized option '--bogus'\n${usage}|-
-o without its value|stats/a.txt -o|2|${p}option requires an argument -- 'o'\n${usage}|-
CASES
[ "$(cat stats/a.txt)" = "$(printf 'Time of report=t1\r\nPages=12\r')" ] || fail "an input was changed"

"$convert" -o '' stats/a.txt 2>stderr
[ $? -eq 2 ] || fail "an empty output name: status"
[ "$(cat stderr)" = "quillet-convert: No output file specified" ] || fail "an empty output name: said $(cat stderr)"

# A bare name is found in the current folder; -- lets a name begin with a dash.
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
"$convert" -o out.csv --partial stats/a.txt stats/none.txt 2>&-
[ $? -eq 5 ] || fail "closed standard error: status"
[ "$(cat out.csv)" = "$(printf 'a.txt,t1,12\r')" ] || fail "closed standard error: rows $(cat -A out.csv)"

# A list on standard input, a line each or NUL-separated, as find writes them.
rm -f out.csv
printf 'stats/a.txt\nstats/c.txt\n' | "$convert" -o out.csv --files-from - 2>stderr ||
    fail "a list on standard input: status $? $(cat stderr)"
[ "$(cat out.csv)" = "$(printf 'a.txt,t1,12\r\nc.txt,t2\r')" ] || fail "a list on standard input: rows"
find stats -name '[ac].txt' -print0 | sort -z | "$convert" -o out.csv --null --files-from=- 2>stderr ||
    fail "find -print0 on standard input: status $? $(cat stderr)"
[ "$(cat out.csv)" = "$(printf 'a.txt,t1,12\r\nc.txt,t2\r')" ] || fail "find -print0: rows"
# A list that never ends is refused, once it names more files than a run takes.
printf 'before\r\n' >kept.csv
timeout 20 "$convert" -o kept.csv --files-from <(yes stats/a.txt) 2>stderr
[ $? -eq 2 ] || fail "an endless list: status"
grep -q 'it names more than 32767 files all told' stderr || fail "an endless list: said $(cat stderr)"
[ "$(cat kept.csv)" = "$(printf 'before\r')" ] || fail "an endless list: kept.csv changed"

# -o -: the rows on standard output, no file replaced; a standard output that is closed or one
# of the files is a failure.
"$convert" -o - stats/a.txt stats/c.txt >stdout 2>stderr || fail "-o -: status $?"
[ "$(cat stdout)" = "$(printf 'a.txt,t1,12\r\nc.txt,t2\r')" ] || fail "-o -: rows '$(cat -A stdout)'"
[ ! -e ./- ] || fail "-o -: a file named - made"
printf 'first\r\n' >appended.csv
"$convert" -o - stats/a.txt >>appended.csv 2>stderr || fail "-o - appended: status $?"
[ "$(cat appended.csv)" = "$(printf 'first\r\na.txt,t1,12\r')" ] || fail "-o - appended: rows"
"$convert" -o - stats/a.txt stats/none.txt stats/c.txt >stdout 2>stderr
[ $? -eq 5 ] || fail "-o - with a missing file: status"
[ "$(cat stdout)" = "$(printf 'a.txt,t1,12\r')" ] || fail "-o - with a missing file: rows"
"$convert" -o - stats/a.txt >&- 2>stderr
[ $? -eq 1 ] || fail "-o - closed: status"
grep -qx "${p}cannot write to standard output: Bad file descriptor" stderr || fail "-o - closed: said $(cat stderr)"
# shellcheck disable=SC2094 # the very case refused: standard output is one of the inputs
"$convert" -o - stats/c.txt stats/a.txt >>stats/a.txt 2>stderr
[ $? -eq 1 ] || fail "-o - to an input: status"
grep -qx "${p}standard output is one of the statistics files" stderr || fail "-o - to an input: said $(cat stderr)"
[ "$(cat stats/a.txt)" = "$(printf 'Time of report=t1\r\nPages=12\r')" ] || fail "-o - to an input: it changed"

# An output that can only be written in place is refused unless --partial says it may be so.
printf 'before\r\n' >linked.csv
ln linked.csv other-name.csv
"$convert" -o linked.csv stats/a.txt 2>stderr
[ $? -eq 1 ] || fail "a hard-linked output: status"
grep -q '^quillet-convert: linked.csv cannot be replaced, only written in place' stderr ||
    fail "a hard-linked output: said $(cat stderr)"
[ "$(cat other-name.csv)" = "$(printf 'before\r')" ] || fail "a hard-linked output: changed"
"$convert" --partial -o linked.csv stats/a.txt 2>stderr || fail "a hard-linked output, --partial: status $?"
[ "$(cat other-name.csv)" = "$(printf 'a.txt,t1,12\r')" ] || fail "a hard-linked output, --partial: rows"

# 32,767 files from a folder of a long name, beyond what the arguments can hold; one more is
# refused with the old output kept, from a list or as arguments.
long=$(printf 'folder-of-a-long-name-%.0s' 1 2 3)
mkdir "$long"
(cd "$long" && seq -f 'j%05g.txt' 32768 | xargs touch)
printf 'before\r\n' >kept.csv
find "$long" -name 'j*.txt' ! -name j32768.txt | "$convert" -o kept.csv --files-from - 2>stderr ||
    fail "32767 files: status $? $(cat stderr)"
[ "$(wc -l <kept.csv)" -eq 32767 ] || fail "32767 files: $(wc -l <kept.csv) rows"
cp kept.csv many.csv
find "$long" -name 'j*.txt' | "$convert" -o kept.csv --files-from - 2>stderr
[ $? -eq 2 ] || fail "32768 files listed: status"
cmp -s kept.csv many.csv || fail "32768 files listed: the output changed"
(cd "$long" && "$convert" -o ../kept.csv j*.txt 2>../stderr)
[ $? -eq 1 ] || fail "32768 files as arguments: status"
grep -q 'Overflow: 32768 input files chosen' stderr || fail "32768 files as arguments: said $(cat stderr)"
cmp -s kept.csv many.csv || fail "32768 files as arguments: the output changed"

# On a terminal, a progress line after the first second, cleared before the summary; none with
# --no-progress. Shown only when the run lasts long enough, which a fast machine may not give.
if command -v script >/dev/null; then
    mkdir slow
    { echo 'Time of report=x'; seq -f 'k%g=v' 3000; } >slow/big.txt
    yes slow/big.txt | head -n 32767 >slow.lst
    start=$(date +%s%N)
    script -qec "'$convert' -o slow.csv --files-from slow.lst" /dev/null >terminal ||
        fail "progress on a terminal: status $?"
    took=$((($(date +%s%N) - start) / 1000000))
    if [ "$took" -lt 1500 ]; then
        echo "progress on a terminal: the run took $took ms, too short to show it; not checked"
    else
        tr '\r' '\n' <terminal | grep -Eq '^quillet-convert: [0-9]+ of 32767 files, slow/big.txt$' ||
            fail "progress on a terminal: no progress line in '$(cat -A terminal | head -c 300)'"
        grep -qP '\r +\rquillet-convert: Import completed successfully' terminal ||
            fail "progress on a terminal: not cleared before the summary"
    fi
    script -qec "'$convert' --no-progress -o slow.csv --files-from slow.lst" /dev/null >terminal
    ! grep -q 'of 32767 files' terminal || fail "--no-progress: a progress line"
else
    echo "progress on a terminal: no script(1) here; not checked"
fi

# SIGINT or SIGTERM in the middle of a run leaves the output as it was: one that did not exist is
# not made, an empty one or one with rows stays that same file, and nothing is left beside it.
# The run is held mid-way by its messages: standard error is a pipe no one reads past a line.
for _ in $(seq 1 2000); do echo stats/bad.txt; done >held.lst
mkfifo held.err
output_state() {
    if [ -e out.csv ]; then stat -c '%i %s' out.csv && od -An -c out.csv; else echo none; fi
}
for signal in INT TERM; do
    for before in none empty rows; do
        what="$signal, $before output"
        rm -f out.csv
        [ "$before" = empty ] && : >out.csv
        [ "$before" = rows ] && printf 'before\r\n' >out.csv
        was=$(output_state)
        env --default-signal=INT,TERM "$convert" --skip-invalid -o out.csv \
            --files-from held.lst 2>held.err &
        run=$!
        exec 3<held.err
        read -r -t 20 _ <&3 || fail "$what: no message from the run"
        kill -"$signal" "$run"
        for _ in $(seq 1 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$run" 2>/dev/null && fail "$what: the signal did not end the run"
        wait "$run"
        status=$?
        exec 3<&-
        [ "$status" -eq $((128 + $(kill -l "$signal"))) ] || fail "$what: status $status"
        [ "$(output_state)" = "$was" ] || fail "$what: out.csv was '$was', is '$(output_state)'"
        leftovers=$(find . -maxdepth 1 -name '.quillet-*')
        [ -z "$leftovers" ] || fail "$what: left $leftovers"
    done
done

if readelf -d "$convert" | grep -E 'NEEDED.*(Qt|X11|xcb|GL|wayland)'; then
    fail "links a GUI library"
fi

[ "$failures" -eq 0 ] && echo "quillet-convert: all checks passed"
exit "$failures"
