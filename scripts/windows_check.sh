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
for program in "$build"/quillet.exe "$build"/quillet-convert.exe "$build"/tests/core_tests.exe \
    "$build"/tools/run_generation.exe; do
    if x86_64-w64-mingw32-objdump -p "$program" | grep 'DLL Name' |
        grep -viqE 'KERNEL32|ntdll|msvcrt|USER32|GDI32|COMCTL32|comdlg32|ADVAPI32|SHELL32|ole32'; then
        echo "windows: $program needs a DLL beyond the system's"
        exit 1
    fi
done

echo "windows: the version resource"
x86_64-w64-mingw32-windres -i "$build/src/quillet.rc" -o "$build/quillet.res"
resource=$(x86_64-w64-mingw32-windres -i "$build/quillet.res" -O rc)
for field in 'FILEVERSION 1, 0, 0, 1' 'PRODUCTVERSION 1, 0, 0, 1' 'VALUE "ProductName", "Dorvane"' \
    'VALUE "FileVersion", "1.00.0001"' 'VALUE "ProductVersion", "1.00.0001"' \
    'VALUE "Translation", 0x409, 1200' 'VALUE "LegalCopyright", "Copyright (c) 2026 The Quillet developers"'; do
    grep -qF "$field" <<<"$resource" || { echo "windows: the resource lacks $field"; exit 1; }
done

echo "windows: the manifest in quillet.exe"
# The manifest is kept in the program file byte for byte.
for element in '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>' \
    '>PerMonitorV2, PerMonitor</dpiAwareness>' '>true</longPathAware>' \
    '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
    grep -qaF "$element" "$build/quillet.exe" || { echo "windows: the manifest lacks $element"; exit 1; }
done
if grep -qaF 'activeCodePage' "$build/quillet.exe"; then
    echo "windows: the manifest sets a code page"
    exit 1
fi

work=$(mktemp -d)
# Wine's server outlives the programs for a while; it goes before its prefix does.
trap 'setpriv --reuid=nobody --regid=nogroup --clear-groups env WINEPREFIX="$work/prefix" \
    wineserver -k 2>/dev/null || true; rm -rf "$work" || true' EXIT
cp "$build"/tests/core_tests.exe "$build"/tests/gui_win32_tests.exe \
    "$build"/tools/run_generation.exe "$build"/quillet-convert.exe "$work"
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
# The name column in the system's code page, as the values beside it: 1252 under Wine here, where
# the euro sign is the byte 80.
[ "$(cat "$work/data/OUT.CSV")" = "$(printf '\x80.TXT,t,1\r')" ] ||
    { echo "windows: the row's name is not in code page 1252 beside the values"; exit 1; }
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

echo "windows: quillet-convert under Wine"
# Run from $work, the files named relative to it: a pattern keeps the folder as it was typed.
convert() {
    (cd "$work" && as_nobody "$work/quillet-convert.exe" "$@" >"$work/convert.out" 2>"$work/convert.err")
}
conv="$work/conv"
mkdir "$conv"
euro=$(printf '\xe2\x82\xac')
printf 'Time of report=t\r\nA=1\r\n' >"$conv/$euro.TXT"
printf 'Time of report=u\r\nA=2\r\n' >"$conv/b.TXT"
printf 'Time of report=v\r\n' >"$conv/A.TXT"
printf 'not a report\r\n' >"$conv/A.TXT.OLD"
# Wine shows a name that starts with a dot as hidden: the patterns leave it out.
printf 'Time of report=h\r\n' >"$conv/.H.TXT"
printf 'conv\\b.TXT\r\nconv\\%s.TXT\r\n' "$euro" >"$work/list.txt"
chown -R nobody:nogroup "$conv" "$work/list.txt"
out="Z:${work//\//\\}\\conv\\OUT.CSV"
# arguments (words) | status | standard error | OUT.CSV after, from "before"; on standard error
# @P stands for "quillet-convert: ", @OUT for the output.
while IFS='|' read -r arguments want said rows; do
    printf 'before\r\n' >"$conv/OUT.CSV"
    chown nobody:nogroup "$conv/OUT.CSV"
    read -ra words <<<"$arguments"
    status=0
    convert -o "$out" "${words[@]//EURO/$euro}" || status=$?
    got_rows=$(od -An -c "$conv/OUT.CSV" | tr -s ' \n' ' ')
    want_rows=$(printf %b "$rows" | od -An -c | tr -s ' \n' ' ')
    said=$(printf %b "$said")
    said=${said//@P/quillet-convert: }
    said=${said//@OUT/$out}
    if [ "$status" != "$want" ] || [ "$(cat "$work/convert.err")" != "$said" ] ||
        [ "$got_rows" != "$want_rows" ]; then
        printf 'windows: quillet-convert %s: status %s, said\n%s\nwrote%s\nexpected %s,\n%s\n%s\n' \
            "$arguments" "$status" "$(cat "$work/convert.err")" "$got_rows" "$want" "$said" "$want_rows"
        exit 1
    fi
done <<'CASES'
conv\*.TXT|0|@PImport completed successfully, file(s) processed = 3|A.TXT,v\r\nb.TXT,u,2\r\n\x80.TXT,t,1\r\n
conv\?.TXT|0|@PImport completed successfully, file(s) processed = 3|A.TXT,v\r\nb.TXT,u,2\r\n\x80.TXT,t,1\r\n
conv\EURO.TXT|0|@PImport completed successfully, file(s) processed = 1|\x80.TXT,t,1\r\n
--files-from list.txt|0|@PImport completed successfully, file(s) processed = 2|b.TXT,u,2\r\n\x80.TXT,t,1\r\n
conv\*.CSV.NONE|5|@PInput file:conv\\*.CSV.NONE doesn't exist\n@Pnothing was written: @OUT was left as it was|before\r\n
conv\A.TXT conv\NONE.TXT|5|@PInput file:conv\\NONE.TXT doesn't exist\n@Pnothing was written: @OUT was left as it was|before\r\n
conv\A.TXT.OLD conv\b.TXT|4|@PInvalid data format in input file:conv\\A.TXT.OLD, Line 1\n@PDo you wish to skip this file and continue? No\n@PImport terminated without completing.\n@Pnothing was written: @OUT was left as it was|before\r\n
--bogus conv\b.TXT|2|@Punknown option -- bogus\nTry 'quillet-convert --help' for more information.|before\r\n
CASES
status=0
convert -o - 'conv\b.TXT' || status=$?
if [ "$status" != 2 ] || ! grep -qF -- '-o - is not available on Windows' "$work/convert.err"; then
    echo "windows: quillet-convert -o - ended $status: $(cat "$work/convert.err")"
    exit 1
fi

(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/quillet-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-win64.zip"
listing=$(unzip -l "$zip")
for file in quillet.exe quillet-convert.exe run_generation.exe LICENSE.txt README.txt; do
    grep -q "/$file\$" <<<"$listing" || { echo "windows: $zip lacks $file"; exit 1; }
done
for file in LICENSE.txt README.txt; do
    # Every line ends CR LF, so that every editor on Windows shows the lines.
    lines=$(unzip -p "$zip" "*/$file" | wc -l)
    ended=$(unzip -p "$zip" "*/$file" | grep -c $'\r$')
    last=$(unzip -p "$zip" "*/$file" | tail -c 2 | od -An -tx1 | tr -d ' \n')
    if [ "$lines" -eq 0 ] || [ "$lines" != "$ended" ] || [ "$last" != 0d0a ]; then
        echo "windows: $file in $zip has a line that does not end CR LF"
        exit 1
    fi
done
echo "windows: $(basename "$zip") holds quillet.exe, quillet-convert.exe, run_generation.exe, LICENSE.txt,"
echo "windows: README.txt"

started=$SECONDS
cmake --build "$build" --target msi >/dev/null
msi="${zip%.zip}.msi"
cp "$msi" "$work/quillet.msi"
chown nobody:nogroup "$work/quillet.msi"
installed="$work/prefix/drive_c/Program Files/Quillet"
# The machine's Start menu on Windows; Wine 8 puts a per-machine shortcut in the user's.
shortcuts=("$work/prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillet.lnk"
    "$work/prefix/drive_c/users/nobody/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quillet.lnk")
msi_path="Z:${work//\//\\}\\quillet.msi"
as_nobody msiexec /i "$msi_path" /qn
for file in quillet.exe quillet-convert.exe run_generation.exe LICENSE.txt README.txt; do
    [ -f "$installed/$file" ] || { echo "windows: the installer left out $file"; exit 1; }
done
cmp -s "$installed/README.txt" "$build/README.txt" || { echo "windows: README.txt differs"; exit 1; }
[ -f "${shortcuts[0]}" ] || [ -f "${shortcuts[1]}" ] ||
    { echo "windows: the installer made no Start-menu shortcut"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# The installed-programs entries for Quillet, as "name version" lines.
entries() {
    as_nobody reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
        2>/dev/null | tr -d '\r' | awk '$1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" && name == "Quillet" { print name, $3; name = "" }'
}
[ "$(entries)" = "Quillet $version" ] ||
    { printf 'windows: the installed programs show\n%s\n' "$(entries)"; exit 1; }
# A newer version takes the older one's place.
(cd "$build" && wixl --arch x64 -D Version=99.0.0 -D Files=msi -o "$work/newer.msi" \
    "$PWD/../src/resources/quillet.wxs" 2>/dev/null)
chown nobody:nogroup "$work/newer.msi"
as_nobody msiexec /i "Z:${work//\//\\}\\newer.msi" /qn
if [ "$(entries)" != "Quillet 99.0.0" ] || [ ! -f "$installed/quillet.exe" ]; then
    printf 'windows: after the newer version the installed programs show\n%s\n' "$(entries)"
    exit 1
fi
as_nobody msiexec /x "Z:${work//\//\\}\\newer.msi" /qn
if [ -e "$installed" ] || [ -e "${shortcuts[0]}" ] || [ -e "${shortcuts[1]}" ] ||
    [ -n "$(entries)" ]; then
    echo "windows: the uninstaller left something behind"
    exit 1
fi
echo "windows: $(basename "$msi") installs quillet.exe, quillet-convert.exe, run_generation.exe,"
echo "windows: LICENSE.txt, README.txt,"
echo "windows: the Start-menu shortcut and the entry Quillet $version; a newer version replaces it;"
echo "windows: uninstalling leaves nothing; in $((SECONDS - started)) s"
echo "windows: all checks passed"
