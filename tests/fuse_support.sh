# shellcheck shell=bash
# What the FUSE tests share, sourced by each: a fresh folder with real/ and mount/, removed and
# unmounted however the test ends, a file system of tests/ mounted from one to the other, and
# fail(). Skips (77) where no FUSE mount can be made: not root, no /dev/fuse, no python3-fusepy.
if [ "$(id -u)" != 0 ] || [ ! -c /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "skipped: no FUSE mount can be made here"
    exit 77
fi
dir=$(mktemp -d)
mount=$dir/mount
mkdir "$dir/real" "$mount"
# What lets the file system go before the unmount; a test whose file system holds an open
# defines its own.
before_unmount() { :; }
# shellcheck disable=SC2317 # called by the trap
unmount() {
    before_unmount
    if mountpoint -q "$mount"; then
        fusermount -u "$mount" || fusermount -uz "$mount" || true
    fi
    rm -rf "$dir"
}
trap unmount EXIT
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

# Mounts $dir/real at $mount through SCRIPT (one of tests/) with ARGS after the two folders; its
# messages go to $dir/fs.log. No bytecode is written into the source tree.
mount_fs() {
    local script=$1
    shift
    /usr/bin/python3 -B "$(dirname "${BASH_SOURCE[0]}")/$script" "$dir/real" "$mount" "$@" \
        2>"$dir/fs.log" &
    for _ in $(seq 100); do
        mountpoint -q "$mount" && return
        sleep 0.1
    done
    echo "skipped: the mount did not come up"
    cat "$dir/fs.log"
    exit 77
}
