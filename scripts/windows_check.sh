#!/usr/bin/env bash
# The core on Windows: cross-built with mingw-w64, its tests and the driver run under Wine as an
# unprivileged user (Wine refuses some things to root, and root may write read-only files), and
# the version resource compiled and read back.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-windows"
wine=/usr/lib/wine/wine64

started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DQUILLET_GUI=OFF -DQUILLET_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
echo "windows: cross build in $((SECONDS - started)) s"
for program in "$build"/quillet.exe "$build"/tests/core_tests.exe "$build"/tools/run_generation.exe; do
    if x86_64-w64-mingw32-objdump -p "$program" | grep 'DLL Name' |
        grep -viqE 'KERNEL32|ntdll|msvcrt|USER32|GDI32|COMCTL32|comdlg32|ADVAPI32|SHELL32'; then
        echo "windows: $program needs a DLL beyond the system's"
        exit 1
    fi
done

echo "windows: the version resource"
x86_64-w64-mingw32-windres -i "$build/src/quillet.rc" -o "$build/quillet.res"
resource=$(x86_64-w64-mingw32-windres -i "$build/quillet.res" -O rc)
for field in 'FILEVERSION 1, 0, 0, 1' 'PRODUCTVERSION 1, 0, 0, 1' 'VALUE "ProductName", "Dorvane"' \
    'VALUE "FileVersion", "1.00.0001"' 'VALUE "ProductVersion", "1.00.0001"' \
    'VALUE "Translation", 0x409, 1200'; do
    grep -qF "$field" <<<"$resource" || { echo "windows: the resource lacks $field"; exit 1; }
done

work=$(mktemp -d)
# Wine's server outlives the programs for a while; it goes before its prefix does.
trap 'setpriv --reuid=nobody --regid=nogroup --clear-groups env WINEPREFIX="$work/prefix" \
    wineserver -k 2>/dev/null || true; rm -rf "$work" || true' EXIT
cp "$build"/tests/core_tests.exe "$build"/tests/gui_win32_tests.exe \
    "$build"/tools/run_generation.exe "$work"
mkdir "$work/data"
printf 'Time of report=t\r\nA=1\r\n' >"$work/data/$(printf '\xe2\x82\xac').TXT"
printf 'bad\r\n' >"$work/data/BAD.TXT"
chown -R nobody:nogroup "$work"
as_nobody() {
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$work" WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=C.UTF-8 "$wine" "$@"
}

started=$SECONDS
echo "windows: core_tests under Wine"
(cd "$work" && as_nobody "$work/core_tests.exe")
echo "windows: core tests in $((SECONDS - started)) s"

started=$SECONDS
echo "windows: the window's tests under Wine, on a virtual display"
# shellcheck disable=SC2016 # expanded by the inner shell, where xvfb-run sets DISPLAY
(cd "$work" && xvfb-run --auto-servernum --server-args='-ac -screen 0 1024x768x24' \
    bash -c 'setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$1" \
        WINEPREFIX="$1/prefix" WINEDEBUG=-all LANG=C.UTF-8 DISPLAY="$DISPLAY" "$2" "$1/gui_win32_tests.exe"' \
    window-tests "$work" "$wine")
echo "windows: window tests in $((SECONDS - started)) s"

echo "windows: run_generation under Wine"
folder="Z:${work//\//\\}\\data\\"
got=$(cd "$work" && as_nobody "$work/run_generation.exe" --folder "$folder" \
    --output "${folder}OUT.CSV" -- "$(printf '\xe2\x82\xac').TXT" BAD.TXT MISSING.TXT)
tab=$'\t'
expected="Error${tab}YesNo${tab}none${tab}Invalid data format in input file:${folder//\\/\\\\}BAD.TXT, Line 1\\r\\nDo you wish to skip this file and continue?
Error${tab}OK${tab}critical${tab}Input file:${folder//\\/\\\\}MISSING.TXT doesn't exist"
if [ "$got" != "$expected" ]; then
    printf 'windows: run_generation printed\n%s\nexpected\n%s\n' "$got" "$expected"
    exit 1
fi
if grep -q $'\r' <<<"$got"; then
    echo "windows: run_generation's lines end with CR LF"
    exit 1
fi
[ "$(cat "$work/data/OUT.CSV")" = "$(printf '\xe2\x82\xac.TXT,t,1\r')" ] ||
    { echo "windows: the row is not the UTF-8 name and the values"; exit 1; }
echo "windows: links made by the host, either way, among 70 names"
# Wine lists a link to a file as a plain file, so that the early test's folder listing, taken for
# an output in another folder, misses it: the run must still refuse before it changes anything.
links="$work/links"
mkdir "$links" "$links/in" "$links/out"
names=()
for i in $(seq 10 79); do
    printf 'Time of report=t\r\n' >"$links/in/J$i.TXT"
    names+=("J$i.TXT")
done
printf 'PRECIOUS DATA' >"$links/out/KEEP.CSV"
ln -s ../out/KEEP.CSV "$links/in/LINK.TXT"
ln -s ../in/J50.TXT "$links/out/TO_INPUT.CSV"
chown -R nobody:nogroup "$links"
windows_links="Z:${links//\//\\}\\"
for case in "LINK.TXT|KEEP.CSV" "J50.TXT|TO_INPUT.CSV"; do
    input=${case%|*} output=${case#*|}
    before=$(cat "$links/out/$output")
    got=$(cd "$work" && as_nobody "$work/run_generation.exe" --folder "${windows_links}in\\" \
        --output "${windows_links}out\\$output" -- "${names[@]:0:40}" "$input" "${names[@]:41}")
    want="Error${tab}OK${tab}critical${tab}Output file:${windows_links//\\/\\\\}out\\\\$output is also an input file"
    if [ "$got" != "$want" ] || [ "$(cat "$links/out/$output")" != "$before" ] ||
        [ -n "$(find "$links" -name '*.part')" ] || [ ! -L "$links/out/TO_INPUT.CSV" ]; then
        printf 'windows: a link, %s for %s: printed\n%s\nexpected\n%s\n' "$input" "$output" \
            "$got" "$want"
        exit 1
    fi
done

(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/quillet-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-win64.zip"
listing=$(unzip -l "$zip")
for file in quillet.exe LICENSE README.md; do
    grep -q "/$file\$" <<<"$listing" || { echo "windows: $zip lacks $file"; exit 1; }
done
echo "windows: $(basename "$zip") holds quillet.exe, LICENSE and README.md"
echo "windows: all checks passed"
