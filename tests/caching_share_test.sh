#!/usr/bin/env bash
# A file rewritten after it was read ahead and before its turn, on a mount that keeps file
# attributes (as NFS and CIFS do): the row is the file as it is at its turn.
# Skipped (77) where no FUSE mount can be made: not root, no /dev/fuse, no python3-fusepy.
set -u
driver=$1
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" != 0 ] || [ ! -c /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "skipped: no FUSE mount can be made here"
    exit 77
fi
dir=$(mktemp -d)
mount=$dir/mount
# shellcheck disable=SC2317 # called by the trap
unmount() {
    touch "$dir/gate"
    if mountpoint -q "$mount"; then
        fusermount -u "$mount" || fusermount -uz "$mount" || true
    fi
    rm -rf "$dir"
}
trap unmount EXIT
mkdir "$dir/real" "$mount"
names=(A1.TXT A2.TXT A3.TXT A4.TXT GATE.TXT LATER.TXT)
for name in "${names[@]}"; do
    printf 'Time of report=t\r\nA=old\r\n' >"$dir/real/$name"
done
# Slow opens, so that the run reads ahead from its fourth file on.
/usr/bin/python3 "$here/caching_fs.py" "$dir/real" "$mount" 20 "$dir/gate" 2>"$dir/fs.log" &
for _ in $(seq 100); do mountpoint -q "$mount" && break; sleep 0.1; done
mountpoint -q "$mount" || { echo "skipped: the mount did not come up"; cat "$dir/fs.log"; exit 77; }
# Past the time within which a file changed is read only at its turn.
sleep 2.5

"$driver" --folder "$mount/" --output "$dir/out.csv" "${names[@]}" >"$dir/run.log" 2>&1 &
run=$!
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
for _ in $(seq 200); do
    grep -q '^release /LATER.TXT' "$dir/fs.log" && break
    sleep 0.05
done
grep -q '^release /LATER.TXT' "$dir/fs.log" || fail "LATER.TXT was not read ahead"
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
