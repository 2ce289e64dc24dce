#!/usr/bin/env bash
# A file rewritten after it was read ahead and before its turn, on a mount that keeps file
# attributes (as NFS and CIFS do): the row is the file as it is at its turn.
# Skipped (77) where no FUSE mount can be made: not root, no /dev/fuse, no python3-fusepy.
set -u
driver=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/fuse_support.sh
. "$here/fuse_support.sh"
# The run waits at GATE.TXT until the gate is there: let it go, so that the mount can go.
# shellcheck disable=SC2317 # called by the trap
before_unmount() { touch "$dir/gate"; }
names=(A1.TXT A2.TXT A3.TXT A4.TXT GATE.TXT LATER.TXT)
for name in "${names[@]}"; do
    printf 'Time of report=t\r\nA=old\r\n' >"$dir/real/$name"
done
# Slow opens, so that the run reads ahead from its fourth file on.
mount_fs caching_fs.py 20 "$dir/gate"
# Past the time within which a file changed is read only at its turn.
sleep 2.5

"$driver" --folder "$mount/" --output "$dir/out.csv" "${names[@]}" >"$dir/run.log" 2>&1 &
run=$!
# Its bytes served: the kernel tells the close later, on its own time.
for _ in $(seq 200); do
    grep -q '^read /LATER.TXT' "$dir/fs.log" && break
    sleep 0.05
done
grep -q '^read /LATER.TXT' "$dir/fs.log" ||
    fail "LATER.TXT was not read ahead: $(cat "$dir/fs.log" "$dir/run.log")"
# The same size, seconds later: only the share's own answer tells the rewrite.
printf 'Time of report=t\r\nA=new\r\n' >"$dir/real/LATER.TXT"
[ "$(stat -c %Y "$mount/LATER.TXT")" != "$(stat -c %Y "$dir/real/LATER.TXT")" ] ||
    fail "the mount does not keep the attributes it was told: this shows nothing"
# Held past the 0.1 s within which a file read just before its turn gets the plain look.
sleep 0.3
touch "$dir/gate"
wait "$run" || fail "the run: $(cat "$dir/run.log")"
grep -q '^LATER.TXT,t,new' "$dir/out.csv" || fail "the rewritten file's row: $(cat "$dir/out.csv")"
exit $((failures > 0))
