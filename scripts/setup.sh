#!/usr/bin/env bash
# Installs the Debian packages Quillet needs to build, test and run, when any is missing.
# --package adds what making the Debian package needs (cpack -G DEB), --bench the tools of
# bench/compare; --ci adds both and what CI's other steps need: lint, fuzzing, the package
# checks, the Windows build, the 64-bit ARM build and the Debian 13 root.
# Usage: scripts/setup.sh [--package] [--bench] [--ci]
set -euo pipefail

ci=false package=false bench=false
for option in "$@"; do
    case $option in
    --ci) ci=true package=true bench=true ;;
    --package) package=true ;;
    --bench) bench=true ;;
    *)
        echo "usage: scripts/setup.sh [--package] [--bench] [--ci]" >&2
        exit 2
        ;;
    esac
done

packages=(
    g++ cmake ninja-build
    qt6-base-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2
)
if $ci; then
    packages+=(
        clang-format clang-tidy cppcheck shellcheck python3
        # The FUSE tests' pass-throughs.
        python3-fusepy fuse3
        # The README's ways of reading the output run in the tests where these are.
        python3-pandas libreoffice-calc-nogui
        # The release's own clang and its libFuzzer (14 on Debian 12, 19 on 13): the unversioned
        # packages name the version each release has.
        clang libclang-rt-dev
        dpkg-dev lintian desktop-file-utils appstream
        g++-mingw-w64-x86-64-posix googletest wine64 xvfb xauth unzip wixl
        g++-aarch64-linux-gnu qemu-user
        debootstrap
    )
fi
if $package; then
    packages+=(dpkg-dev file)
fi
if $bench; then
    packages+=(hyperfine mawk gawk miller time fuse3 pkg-config libfuse3-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Root installs directly; anyone else through sudo, and is told what to run as root where that
# cannot be done.
tell_root() {
    echo "setup.sh: $1. As root, run:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
}
root=false
[ "$(id -u)" -eq 0 ] && root=true
$root || command -v sudo >/dev/null || tell_root "installing needs root, and there is no sudo"
echo "Installing: ${missing[*]}"
install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}")
if $root; then
    apt-get update
    "${install[@]}"
elif ! { sudo apt-get update && sudo "${install[@]}"; }; then
    tell_root "sudo could not install them"
fi
