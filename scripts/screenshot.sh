#!/usr/bin/env bash
# Takes the README's pictures: Quillet under Xvfb as it opens, saved as docs/window.png; and a
# long run's progress window over it, the output a real file, saved as docs/progress.png. Needs
# Debian's xvfb, xauth, imagemagick, xdotool and python3, and a build.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/quillet
mkdir -p docs
# The main window's id, once it has shown (for up to ten seconds). Both pictures' shells take it
# as text at the head of their script: xvfb-run, a sh script, passes no exported function on.
window_id() {
    local id
    for _ in $(seq 1 50); do
        id=$(xwininfo -name "Quillet Version 1.2" 2>/dev/null | awk '/Window id:/ {print $4}')
        [ -n "$id" ] && break
        sleep 0.2
    done
    echo "$id"
}
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run --auto-servernum --server-args='-screen 0 800x400x24' bash -c "$(declare -f window_id)"'
    "$1" &
    pid=$!
    id=$(window_id)
    sleep 1  # let it paint
    import -window "$id" "$2"
    kill "$pid"
' screenshot "$PWD/$program" "$PWD/docs/window.png"
echo "docs/window.png: $(identify -format '%wx%h' docs/window.png)"

# The run: 1,000 files of 8,000 lines, all chosen in Qt's file dialog, into a new jobs.csv.
shot=/tmp/quillet-shot
rm -rf "$shot"
mkdir -p "$shot/home" "$shot/stats"
chmod 700 "$shot/home"
trap 'rm -rf "$shot"' EXIT
awk -v dir="$shot/stats" 'BEGIN {
    for (i = 1; i <= 1000; i++) {
        file = sprintf("%s/job%d.txt", dir, i)
        printf "Time of report=02/15/2002 09:%02d\r\n", i % 60 >file
        for (k = 0; k < 8000; k++) printf "Counter %d=%d\r\n", k, i * k >file
        close(file)
    }
}'
# From the page cache the run is over in a tenth of a second, before a progress window shows (after
# a second): the program is stopped and let go again, 3 ms in 63, until the window
# has shown and painted, and stopped for the picture.
cat >"$shot/throttle.py" <<'PYTHON'
import os, signal, sys, time
pid = int(sys.argv[1])
open(sys.argv[2], "w").close()
while True:
    os.kill(pid, signal.SIGSTOP)
    time.sleep(0.06)
    os.kill(pid, signal.SIGCONT)
    time.sleep(0.003)
PYTHON
# shellcheck disable=SC2016 # expanded by the inner shell
xvfb-run --auto-servernum --server-args='-screen 0 800x400x24' bash -c "$(declare -f window_id)"'
    set -u
    program=$1 shot=$2 picture=$3
    cd "$shot/stats"  # where the file dialog opens, with nothing but the files
    HOME=$shot/home XDG_CONFIG_HOME=$shot/home/config XDG_RUNTIME_DIR=$shot/home "$program" &
    pid=$!
    id=$(window_id)
    sleep 1
    xdotool mousemove --window "$id" 268 129 click 1  # the output box
    xdotool type --delay 5 "$shot/jobs.csv"
    xdotool mousemove --window "$id" 472 92 click 1  # Browse... beside the input box
    sleep 2
    xdotool key shift+Tab ctrl+a Return  # from the name box to the list: every file, Open
    sleep 2
    python3 "$shot/throttle.py" "$pid" "$shot/throttling" &
    throttle=$!
    while [ ! -e "$shot/throttling" ]; do sleep 0.1; done
    xdotool mousemove --window "$id" 472 184 click 1  # Generate Output File
    for _ in $(seq 1 200); do
        xwininfo -name Quillet >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1.5  # its first paint and a repaint or two
    kill "$throttle"
    wait "$throttle" 2>/dev/null
    kill -STOP "$pid"
    # The screen, not the window: what the progress window covers is not the window'"'"'s to give.
    geometry=$(xwininfo -id "$id" | awk "/Width:/ {w = \$2} /Height:/ {h = \$2}
        /Absolute upper-left X:/ {x = \$4} /Absolute upper-left Y:/ {y = \$4}
        END {print w \"x\" h \"+\" x \"+\" y}")
    import -window root -crop "$geometry" +repage "$picture"
    kill -CONT "$pid"
    kill "$pid"
' progress "$PWD/$program" "$shot" "$PWD/docs/progress.png"
echo "docs/progress.png: $(identify -format '%wx%h' docs/progress.png)"
