#!/usr/bin/env bash
# Installs the Debian packages Quillet needs to build, test and run, when any is missing.
# With --ci, also what CI adds: lint, fuzzing, the package checks, the Windows build and the
# 64-bit ARM build.
set -euo pipefail

packages=(
    g++ cmake ninja-build
    qt6-base-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
)
if [ "${1:-}" = "--ci" ]; then
    packages+=(
        clang-format clang-tidy cppcheck shellcheck
        clang libclang-rt-14-dev
        dpkg-dev lintian desktop-file-utils appstream
        g++-mingw-w64-x86-64-posix googletest wine64 xvfb xauth unzip wixl
        g++-aarch64-linux-gnu qemu-user
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
