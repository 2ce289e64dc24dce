#!/usr/bin/env bash
# quillet's command line, with no display at all: --help, --help-all and --version answer on
# standard output, a mistake gives the usage on standard error and status 2; none of them opens a
# window. The toolkit's options are taken in the one spelling the toolkit reads.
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

# GNU's form, as quillet-convert's: the name, the package and the version, then the holder and
# the licence.
run --version || fail "--version: status"
[ "$(head -n 1 out)" = "quillet (Quillet) $version" ] || fail "--version: printed '$(cat out)'"
grep -q '^Copyright ' out || fail "--version: no copyright line"
grep -q '^License MIT: ' out || fail "--version: no licence line"
[ ! -s err ] || fail "--version: wrote to standard error: $(cat err)"

toolkit='^[[:space:]]+--?platform <name>'
for help in --help -h --help-all; do
    run "$help" || fail "$help: status"
    grep -q '^Usage: ' out || fail "$help: no usage on standard output"
    grep -q -- '--version' out || fail "$help: the usage does not name --version"
    [ ! -s err ] || fail "$help: wrote to standard error: $(cat err)"
    if [ "$help" = --help-all ]; then
        grep -qE -- "$toolkit" out || fail "$help: the toolkit's options are not listed"
        grep -qF -- '-platform offscreen.' out || fail "$help: the toolkit's spelling is not told"
    elif grep -qE -- "$toolkit" out; then
        fail "$help: the toolkit's options are listed"
    fi
done

# A full standard output is a failure, told on standard error.
for answer in --version --help-all; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$answer" >/dev/full 2>err
    status=$?
    [ "$status" -eq 1 ] || fail "$answer to a full disk: status $status"
    grep -qx 'quillet: cannot write to standard output: No space left on device' err ||
        fail "$answer to a full disk: said '$(cat err)'"
done

# name | arguments | what standard error says first
while IFS='|' read -r name arguments said; do
    read -ra words <<<"$arguments"
    run "${words[@]}"
    status=$?
    [ "$status" -eq 2 ] || fail "$name: status $status"
    [ "$(head -n 1 err)" = "$said" ] || fail "$name: said '$(head -n 1 err)'"
    grep -q '^Usage: ' err || fail "$name: no usage on standard error"
    [ ! -s out ] || fail "$name: wrote to standard output"
done <<'CASES'
unknown long option|--bogus|quillet: Unknown option 'bogus'.
unknown short option|-x|quillet: Unknown option 'x'.
stray argument|stray|quillet: unexpected argument stray
toolkit value joined by =|-platform=offscreen|quillet: the toolkit does not read -platform=offscreen; write -platform offscreen
toolkit value joined after two dashes|--style=Fusion|quillet: the toolkit does not read --style=Fusion; write -style Fusion
toolkit value joined before --version|-platform=offscreen --version|quillet: the toolkit does not read -platform=offscreen; write -platform offscreen
toolkit option without its value|-platform|quillet: Missing value after '-platform'.
toolkit switch given a value|-reverse=yes|quillet: Unexpected value after '-reverse'.
CASES

# Nothing to show the window on: one line that says what is missing and the ways on, status 1,
# no abort. Told before Qt starts when no display is named, after Qt's own words when it is one Qt
# cannot reach.
run
status=$?
[ "$status" -eq 1 ] || fail "no display: status $status"
[ "$(wc -l <err)" -eq 1 ] || fail "no display: not one line: $(cat err)"
grep -q '^quillet: cannot open the window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it with -platform offscreen, or convert with quillet-convert' err ||
    fail "no display: said '$(cat err)'"
[ ! -s out ] || fail "no display: wrote to standard output"
for unreachable in "DISPLAY=:9753" "QT_QPA_PLATFORM=xcb"; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$unreachable" "$program" >out 2>err
    status=$?
    [ "$status" -eq 1 ] || fail "$unreachable: status $status"
    [ "$(tail -n 1 err)" = "quillet: cannot open the window: Qt could not use the display (see above); run it with -platform offscreen, or convert with quillet-convert, which needs none" ] ||
        fail "$unreachable: said '$(cat err)'"
    ! grep -q 'Reinstalling' err || fail "$unreachable: Qt's hint to reinstall is shown"
done

# The spelling that is accepted is the one the toolkit reads: the window opens offscreen and waits.
for spelling in "-platform offscreen" "--platform offscreen"; do
    read -ra words <<<"$spelling"
    HOME=$PWD XDG_CONFIG_HOME=$PWD/config XDG_RUNTIME_DIR=$PWD \
        timeout 3 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "${words[@]}" \
        >out 2>err
    status=$?
    [ "$status" -eq 124 ] || fail "$spelling: the window did not stay open (status $status): $(cat err)"
done
run -platform offscreen --version || fail "-platform offscreen --version: status"
[ "$(head -n 1 out)" = "quillet (Quillet) $version" ] ||
    fail "-platform offscreen --version: printed '$(cat out)'"

[ "$failures" -eq 0 ] && echo "quillet command line: all checks passed"
exit "$failures"
