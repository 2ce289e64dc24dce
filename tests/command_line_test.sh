#!/usr/bin/env bash
# quillet's command line, with no display at all: --help and --version answer on standard output,
# a mistake gives the usage on standard error and status 2; none of them opens a window.
set -u
program=$1
version=$2
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
run() {  # run ARGS...: no display of any kind
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >out 2>err
}
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT

run --version || fail "--version: status"
[ "$(cat out)" = "quillet $version" ] || fail "--version: printed '$(cat out)'"
[ ! -s err ] || fail "--version: wrote to standard error: $(cat err)"

for help in --help -h; do
    run "$help" || fail "$help: status"
    grep -q '^Usage: ' out || fail "$help: no usage on standard output"
    grep -q -- '--version' out || fail "$help: the usage does not name --version"
    if grep -qE -- '^[[:space:]]+--?platform' out; then fail "$help: the toolkit's options are listed"; fi
done

for wrong in --bogus -x stray; do
    run "$wrong"
    status=$?
    [ "$status" -eq 2 ] || fail "$wrong: status $status"
    grep -q '^Usage: ' err || fail "$wrong: no usage on standard error"
    [ ! -s out ] || fail "$wrong: wrote to standard output"
done

[ "$failures" -eq 0 ] && echo "quillet command line: all checks passed"
exit "$failures"
