#!/usr/bin/env bash
# A later file's open that a share never answers (FUSE holds the thread that made it, and with it
# the process, until the share answers): a run that ends earlier, at a missing file or a No,
# gives its status at once, its standard output ended when captured; SIGTERM ends a run as
# before, its new file removed, and the process started ends by SIGTERM.
# Skipped (77) where no FUSE mount can be made: not root, no /dev/fuse, no python3-fusepy.
set -u
driver=$1
convert=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
# LeakSanitizer stops every thread for its check at the end, and one waiting on the share does not
# stop: the check would hold the run's end itself.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# shellcheck source=tests/fuse_support.sh
. "$here/fuse_support.sh"
gate=$dir/gate
watchdog=
# shellcheck disable=SC2317 # called by the trap
before_unmount() {
    [ -z "$watchdog" ] || kill "$watchdog" 2>/dev/null
    touch "$gate"
}
names=()
for i in 1 2 3 4 5; do
    printf 'Time of report=t\r\nA=%d\r\n' "$i" >"$dir/real/J$i.TXT"
    names+=("J$i.TXT")
done
printf 'Time of report=t\r\nA=held\r\n' >"$dir/real/HELD.TXT"
printf 'no report\r\n' >"$dir/real/BAD.TXT"
# Slow opens, so that the run reads ahead from its fourth file on, HELD.TXT's among them.
mount_fs held_open_fs.py 30 "$gate"

# A fresh hold of HELD.TXT's opens, let go after 20 s at the latest, so that a held process
# fails the case rather than the whole test's time.
hold() {
    [ -z "$watchdog" ] || kill "$watchdog" 2>/dev/null
    rm -f "$gate"
    (sleep 20 && touch "$gate") >/dev/null 2>&1 &
    watchdog=$!
    holds=$(grep -c '^held' "$dir/fs.log")
    started=$SECONDS
}
# ended NAME STATUS WANTED: the status as wanted, and within a few seconds although a worker
# still waits in HELD.TXT's open.
ended() {
    local took=$((SECONDS - started))
    [ "$2" -eq "$3" ] || fail "$1: status $2, not $3"
    [ "$took" -lt 10 ] || fail "$1: the status came after $took s"
    [ "$(grep -c '^held' "$dir/fs.log")" -gt "$holds" ] ||
        fail "$1: HELD.TXT's open was never made: this shows nothing"
}
running() {  # running PID: a process of that number runs, not one ended but not yet waited for
    local state
    state=$(ps -o stat= -p "${1:-0}" 2>/dev/null)
    [ -n "$state" ] && [[ $state != Z* ]]
}
missing=("${names[@]}" MISSING.TXT HELD.TXT)
refused=("${names[@]}" BAD.TXT HELD.TXT)

hold
said=$("$driver" --folder "$mount/" --output "$dir/out.csv" "${missing[@]}")
ended "run_generation, a missing file" $? 0
[[ $said == *"MISSING.TXT doesn't exist"* ]] || fail "run_generation, a missing file: said $said"

hold
said=$("$driver" --answer no --folder "$mount/" --output "$dir/out.csv" "${refused[@]}")
ended "run_generation, a No" $? 0
[[ $said == *"Import terminated without completing."* ]] || fail "run_generation, a No: said $said"

if [ -n "$convert" ]; then
    hold
    said=$("$convert" -o "$dir/out.csv" "${missing[@]/#/$mount/}" 2>&1)
    ended "quillet-convert, a missing file" $? 5
    [[ $said == *"MISSING.TXT doesn't exist"* ]] || fail "quillet-convert, a missing file: $said"

    hold
    rows=$("$convert" -o - "${refused[@]/#/$mount/}" 2>/dev/null)
    ended "quillet-convert, the rows on standard output, a No" $? 4
    [[ $rows == *"J5.TXT,t,5"* ]] || fail "quillet-convert, the rows on standard output: $rows"
fi

# Standard output on a share that tells a failed write only at its close: the last close is the
# work's, and it is checked.
for program in "$driver" "$convert"; do
    [ -n "$program" ] || continue
    name=${program##*/}
    if [ "$name" = run_generation ]; then
        "$program" --folder "$mount/" --output "$dir/out.csv" J1.TXT >"$mount/said.full" 2>"$dir/err"
    else
        "$program" --version >"$mount/said.full" 2>"$dir/err"
    fi
    status=$?
    [ "$status" -eq 1 ] || fail "$name, standard output's close failed: status $status"
    [ "$(cat "$dir/err")" = "$name: cannot write to standard output: No space left on device" ] ||
        fail "$name, standard output's close failed: said $(cat "$dir/err")"
done
# Rows to standard output lost at its close are a failure, though the run completed with a file
# skipped or stopped at one.
if [ -n "$convert" ]; then
    for how in --skip-invalid ""; do
        # shellcheck disable=SC2086 # no option, or one
        "$convert" $how -o - "$mount/J1.TXT" "$mount/BAD.TXT" >"$mount/rows.full" 2>"$dir/err"
        status=$?
        [ "$status" -eq 1 ] || fail "-o - ${how:-stopped}, its close failed: status $status"
        grep -qx "quillet-convert: cannot write to standard output: No space left on device" \
            "$dir/err" || fail "-o - ${how:-stopped}, its close failed: said $(cat "$dir/err")"
    done
fi

# SIGTERM while the run waits at HELD.TXT's turn: the new file (named for the whole run on FUSE)
# is removed and the old output kept, though the worker in the open holds what is left.
printf 'old rows\r\n' >"$dir/real/out.csv"
hold
"$driver" --folder "$mount/" --output "$mount/out.csv" "${names[@]}" HELD.TXT >/dev/null &
run=$!
shopt -s nullglob dotglob
part=
for _ in $(seq 200); do
    for found in "$dir"/real/.quillet-*.part; do part=$found; done
    [ -n "$part" ] && [ "$(grep -c '^held' "$dir/fs.log")" -gt "$holds" ] && break
    sleep 0.05
done
[ -n "$part" ] || fail "SIGTERM: no named new file seen during the run"
child=$(pgrep -P "$run")
[ -n "$child" ] || fail "SIGTERM: no process of the run beneath the one started"
sleep 0.3  # at HELD.TXT's turn
kill -TERM "$run"
wait "$run"
ended "SIGTERM" $? 143
[ -z "$part" ] || [ ! -e "$part" ] || fail "SIGTERM: the new file was left"
[ "$(cat "$dir/real/out.csv")" = "$(printf 'old rows\r')" ] || fail "SIGTERM: the old output changed"
touch "$gate"
for _ in $(seq 100); do
    running "$child" || break
    sleep 0.1
done
! running "$child" || fail "SIGTERM: the run's process $child still runs once the share answers"

# stopped PID: the process is stopped, within a few seconds.
stopped() {
    for _ in $(seq 50); do
        [[ $(ps -o stat= -p "${1:-0}" 2>/dev/null) == T* ]] && return 0
        sleep 0.1
    done
    return 1
}
# The work stopped alone (as by SIGTTOU) stops the process started, so that a shell sees the job
# stopped; SIGCONT to that one, as fg or bg sends it, takes both on. The work waits for its names
# meanwhile: a thread held by the share would keep it from stopping at all.
if [ -n "$convert" ]; then
    mkfifo "$dir/names"
    "$convert" -o "$dir/out.csv" --files-from=- <"$dir/names" 2>/dev/null &
    run=$!
    exec 3>"$dir/names"
    for _ in $(seq 50); do
        child=$(pgrep -P "$run") && break
        sleep 0.1
    done
    [ -n "$child" ] || fail "a stop: no process of the run beneath the one started"
    kill -STOP "${child:-$run}"
    stopped "$run" || fail "a stop of the work: the process started did not stop"
    kill -CONT "$run"
    sleep 0.3
    if [[ $(ps -o stat= -p "${child:-0}") == T* ]]; then
        fail "SIGCONT to the process started: the work stays stopped"
        kill -CONT "$child"
    fi
    echo "$dir/real/J1.TXT" >&3
    exec 3>&-
    wait "$run"
    status=$?
    [ "$status" -eq 0 ] || fail "a stop, then SIGCONT: status $status"
    [ "$(cat "$dir/out.csv")" = "$(printf 'J1.TXT,t,1\r')" ] ||
        fail "a stop, then SIGCONT: rows $(cat "$dir/out.csv")"
fi

# The run's process killed: the process started ends as it did.
hold
"$driver" --folder "$mount/" --output "$dir/out.csv" "${names[@]}" HELD.TXT >/dev/null &
run=$!
for _ in $(seq 200); do
    [ "$(grep -c '^held' "$dir/fs.log")" -gt "$holds" ] && break
    sleep 0.05
done
child=$(pgrep -P "$run")
[ -n "$child" ] || fail "SIGKILL: no process of the run beneath the one started"
kill -KILL "${child:-$run}"
touch "$gate"  # only then can it end
wait "$run" 2>/dev/null
ended "the run's process killed" $? 137
exit $((failures > 0))
