#!/usr/bin/env bash
# Runs the README's test command, as a newcomer would, in a fresh Debian root: debootstrap SUITE
# (trixie, Debian 13, by default) into a temporary folder, the tree's files copied in, then chroot;
# then makes the packages there and checks them with that release's lintian and appstreamcli.
# The root is removed afterwards, whatever happens.
#
# The new root is kept, as debootstrap made it, in a tarball under CACHE (/var/cache/quillet by
# default), and used again while it is less than a week old; the packages apt downloads there are
# kept beside it (apt checks each against the fresh index before installing it). Nothing else is
# reused: each run installs what scripts/setup.sh asks for into an unused root and builds from
# nothing. Delete CACHE to start from the mirror.
# Usage (as root): scripts/debian_root_check.sh [SUITE [CACHE]]
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:-trixie}
cache=${2:-/var/cache/quillet}
mirror=http://deb.debian.org/debian
[ "$(id -u)" -eq 0 ] || { echo "debian: chroot needs root"; exit 1; }
command -v debootstrap >/dev/null || { echo "debian: no debootstrap (scripts/setup.sh --ci)"; exit 1; }

# The README's own line, so that what is checked is what a reader runs.
readme=$(grep -m 1 -xE 'bash scripts/setup.sh && .* && ctest --test-dir build --output-on-failure' \
    README.md) || { echo "debian: no test command in README.md"; exit 1; }

root=$(mktemp -d /var/tmp/quillet-"$suite".XXXXXX)
chmod 755 "$root"  # everyone's /, as on a machine
mounted=()
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" || true
    done
    # Only a root with nothing mounted in it is removed: rm must never reach the machine's /dev.
    if ! grep -qF " $root/" /proc/self/mounts; then
        rm -rf --one-file-system "$root"
    else
        echo "debian: $root still has mounts; left in place"
    fi
}
trap cleanup EXIT
trap "exit 130" INT TERM HUP
mount_in() {  # mount_in DIR MOUNT-ARGUMENTS...: mounts in the root, undone by cleanup
    local dir=$root/$1
    shift
    mkdir -p "$dir"
    mount "$@" "$dir"
    mounted+=("$dir")
}

start=$SECONDS
tarball=$cache/debian-$suite-root.tar
mkdir -p "$cache/apt-$suite"
if [ -n "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
    tar --numeric-owner -C "$root" -xf "$tarball"
    echo "debian: the $suite root debootstrap made on $(date -u -r "$tarball" +%F), unused"
else
    debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$cache/debootstrap-$suite.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap-$suite.log"; exit 1; }
    # A machine of the release gets its updates too.
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror}-security $suite-security main
EOF
    rm -f "$root/var/cache/apt/archives/"*.deb
    tar --numeric-owner -C "$root" -cf "$tarball.new" . && mv "$tarball.new" "$tarball"
    echo "debian: debootstrap $suite from $mirror"
fi
# No service starts inside the root, and dpkg does not wait on the disk for a root that is
# thrown away, as in Debian's own build roots.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/quillet-unsafe-io"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in proc -t proc proc
mount_in sys -t sysfs -o ro sysfs
mount_in dev --rbind /dev
mount --make-rslave "$root/dev"
mount_in dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in run -t tmpfs -o mode=755,nosuid,nodev tmpfs
mount_in var/cache/apt/archives --bind "$cache/apt-$suite"

# The tree as it is, without what is not tracked or ignored; not a checkout, so it builds
# RELEASE+git.
mkdir -p "$root/src/quillet"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    [ -e "$file" ] && printf '%s\0' "$file"
done | tar --null -T - -cf - | tar -C "$root/src/quillet" -xf -
echo "debian: root ready in $((SECONDS - start)) s; in it: $readme"

start=$SECONDS
passed=(CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL)
environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive)
for name in "${passed[@]}"; do
    [ -z "${!name:-}" ] || environment+=("$name=${!name}")
done
# Its whole output, apt's too, goes to a log beside the cache; the end of it is shown.
log=$cache/debian-$suite.log
status=0
chroot "$root" /usr/bin/env -i "${environment[@]}" bash -c "cd /src/quillet && $readme" \
    >"$log" 2>&1 || status=$?
if [ "$status" -eq 0 ]; then tail -n 4 "$log"; else tail -n 80 "$log"; fi
echo "debian: $suite: the README's test command ended with status $status in" \
    "$((SECONDS - start)) s (its output: $log)"

# The packages of that build, checked with this release's lintian and appstreamcli, which know
# tags and rules the build machine's may not.
if [ "$status" -eq 0 ]; then
    start=$SECONDS
    package="bash scripts/setup.sh --package >/dev/null &&
        apt-get install -y -q lintian appstream desktop-file-utils >/dev/null &&
        (cd build && cpack -G DEB >/dev/null) && bash scripts/package_lint.sh build"
    chroot "$root" /usr/bin/env -i "${environment[@]}" bash -c "cd /src/quillet && $package" \
        2>&1 | tee -a "$log" || status=$?
    echo "debian: $suite: the packages' checks ended with status $status in $((SECONDS - start)) s"
fi
chroot "$root" apt-get autoclean -q >/dev/null || true
exit "$status"
