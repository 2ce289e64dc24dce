#!/usr/bin/env bash
# A run killed by SIGKILL while its new file has a name, on a FUSE mount (no unnamed files: the
# name stays for the whole run), leaves that file; the next run in the folder removes it.
# Skipped (77) where no FUSE mount can be made: not root, no /dev/fuse, no python3-fusepy.
set -u
driver=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/fuse_support.sh
. "$here/fuse_support.sh"
names=()
for i in $(seq 1 100); do
    printf 'Time of report=t\r\nA=%d\r\n' "$i" >"$dir/real/J$i.TXT"
    names+=("J$i.TXT")
done
printf 'old rows\r\n' >"$dir/real/out.csv"
# Each open of an input waits 300 ms: the run lasts a few seconds.
mount_fs writable_fs.py 300

"$driver" --folder "$mount/" --output "$mount/out.csv" "${names[@]}" >/dev/null &
run=$!
shopt -s nullglob dotglob
part=
for _ in $(seq 200); do
    for found in "$dir"/real/.quillet-*.part; do part=${found##*/}; done
    [ -n "$part" ] && break
    sleep 0.05
done
# The run's work is a process of its own beneath the one started, and the new file its.
work=$(pgrep -P "$run")
kill -KILL "$run"
wait "$run" 2>/dev/null
# Waited for by init once it has ended: until then its number is taken, and its file is kept.
gone() { ! ps -p "${work:-0}" >/dev/null 2>&1; }
for _ in $(seq 50); do
    gone && break
    sleep 0.1
done
[ -n "$work" ] || fail "no process of the run beneath the one started"
gone || fail "the run's process $work outlived the one started"
[ -n "$part" ] || fail "no named new file seen during the run"
if [ -z "$part" ] || [ ! -f "$dir/real/$part" ]; then fail "the killed run left nothing to remove"; fi
case $part in *"-${work:-none}-"*) ;; *) fail "the name $part does not carry the process number $work" ;; esac
[ "$(cat "$dir/real/out.csv")" = "$(printf 'old rows\r')" ] || fail "the old output changed"

"$driver" --folder "$mount/" --output "$mount/out.csv" J1.TXT >/dev/null || fail "the next run"
left=
for found in "$dir"/real/*; do
    case ${found##*/} in J*.TXT) ;; *) left+="${found##*/} " ;; esac
done
[ "$left" = "out.csv " ] || fail "beside the output after the next run: $left"
[ "$(cat "$dir/real/out.csv")" = "$(printf 'J1.TXT,t,1\r')" ] || fail "the next run's rows"
exit $((failures > 0))
