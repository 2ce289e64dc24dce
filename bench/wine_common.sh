# shellcheck shell=bash
# What the Wine benchmarks share, sourced by each: the Windows build, Wine, a throw-away work
# folder with the prefix in it, run as the user nobody, and Wine's server kept up between runs.
# A script that must undo something before the work folder goes (an unmount) redefines
# undo_first.
# shellcheck disable=SC2034 # the sourcing scripts build it
build="build-windows"
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
chmod 755 "$work"
chown nobody:nogroup "$work"
waiter=
# Wine's server keeps its socket below TMPDIR: in the work folder, which nobody owns, whatever
# folder the caller's TMPDIR names.
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups
    env HOME="$work" TMPDIR="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=C.UTF-8)

undo_first() { :; }
finish() {
    [ -z "$waiter" ] || kill "$waiter" 2>/dev/null || true
    "${as_nobody[@]}" wineserver -k 2>/dev/null || true
    undo_first
    rm -rf "$work" || true
}
trap finish EXIT

# A Linux path as Wine's Z: drive reaches it.
on_z() { printf 'Z:%s' "${1//\//\\}"; }

# The server and its hosts kept up by a program that waits, so that no run pays for starting
# them; once a first run has made the prefix.
keep_wine_up() {
    "${as_nobody[@]}" wineserver -p || true  # "already running" is as good
    mkfifo "$work/wait" && chown nobody "$work/wait"
    sleep 100000 >"$work/wait" &
    waiter=$!
    "${as_nobody[@]}" "$wine" cmd /c pause <"$work/wait" >/dev/null 2>&1 &
    sleep 3
}
