#!/usr/bin/env bash
# Takes the README's picture of the window: Quillet under Xvfb as it opens, saved as
# docs/window.png. Needs Debian's xvfb, xauth and imagemagick, and a build.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/quillet
mkdir -p docs
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run --auto-servernum --server-args='-screen 0 800x400x24' bash -c '
    "$1" &
    pid=$!
    for _ in $(seq 1 50); do
        id=$(xwininfo -name "Quillet Version 1.2" 2>/dev/null | awk "/Window id:/ {print \$4}")
        [ -n "$id" ] && break
        sleep 0.2
    done
    sleep 1  # let it paint
    import -window "$id" "$2"
    kill "$pid"
' screenshot "$PWD/$program" "$PWD/docs/window.png"
echo "docs/window.png: $(identify -format '%wx%h' docs/window.png)"
