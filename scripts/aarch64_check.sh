#!/usr/bin/env bash
# The core on 64-bit ARM: cross-built with Debian's g++-aarch64-linux-gnu, its tests run under
# qemu-user, so that the NEON kernel and everything else the reader does meet another processor.
# qemu says nothing about speed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-aarch64"
qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DQUILLET_GUI=OFF -DQUILLET_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target core_tests
echo "aarch64: cross build in $((SECONDS - started)) s"

started=$SECONDS
echo "aarch64: core_tests under qemu"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The permission tests want a user that files can be closed to; as root they skip, as on Linux.
chown nobody:nogroup "$work"
cp "$build/tests/core_tests" "$work"
(cd "$work" && "${qemu[@]}" ./core_tests --gtest_brief=1)
if [ "$(id -u)" = 0 ]; then
    (cd "$work" && setpriv --reuid=nobody --regid=nogroup --clear-groups env TMPDIR="$work" \
        "${qemu[@]}" ./core_tests --gtest_brief=1 --gtest_filter='PermissionsTest.*')
fi
echo "aarch64: core tests in $((SECONDS - started)) s"
"${qemu[@]}" "$work/core_tests" --gtest_list_tests --gtest_filter='Kernels/KernelTest.*' |
    grep -q '/Neon' || { echo "aarch64: the NEON kernel is not among the tested"; exit 1; }
echo "aarch64: all checks passed"
