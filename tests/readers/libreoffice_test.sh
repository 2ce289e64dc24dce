#!/usr/bin/env bash
# The README's headless LibreOffice import, as it is written there, on an output the converter
# makes: every field as its file gives it, as text (leading zeros and spaces, a quote, a formula's
# "=", a number's "-"), in UTF-8 and, with 1 for 76, in Windows-1252. Status 77 (skipped) without
# soffice.
# Usage: libreoffice_test.sh QUILLET_CONVERT README
set -u
convert=$(realpath "$1")
readme=$(realpath "$2")
command -v soffice >/dev/null || { echo "no soffice (Debian's libreoffice-calc-nogui): skipped"; exit 77; }
# shellcheck disable=SC2016 # the README's own text
text_line=$(grep -m 1 -x 'text=\$(seq .*' "$readme") || { echo "FAIL no text= line in the README"; exit 1; }
soffice_line=$(grep -m 1 -x 'soffice --headless --infilter=.* out.csv' "$readme") ||
    { echo "FAIL no soffice line in the README"; exit 1; }
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
export HOME=$PWD  # LibreOffice's profile
failures=0

# check_import CHARSET EXPECTED FILE...: the README's lines with CHARSET for 76 on the files' output,
# read back as tab-separated UTF-8
check_import() {
    local charset=$1 want=$2
    shift 2
    rm -f out.csv out.ods back/out.csv
    "$convert" -o out.csv "$@" 2>/dev/null || { echo "FAIL the converter on $*"; failures=$((failures + 1)); return; }
    (eval "$text_line" && eval "${soffice_line/,76,/,$charset,}") >/dev/null 2>&1
    soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):9,0,76,1' --outdir back \
        out.ods >/dev/null 2>&1
    if [ "$(cat back/out.csv 2>/dev/null)" != "$(printf '%b' "$want")" ]; then
        echo "FAIL charset $charset: $(cat -A back/out.csv 2>&1)"
        failures=$((failures + 1))
    fi
}

mkdir utf8 single
printf 'Time of report=02/15/2002 09:12\nCopies=007\nPages= 12\nNote="a,b"\n' >utf8/Bericht-Ü.txt
printf 'Time of report=t\nTotal=-2\nCell==1+1\n' >utf8/short.txt
check_import 76 'Bericht-Ü.txt\t02/15/2002 09:12\t007\t 12\t"a\tb"\nshort.txt\tt\t-2\t=1+1\t\t' \
    utf8/Bericht-Ü.txt utf8/short.txt
printf 'Time of report=t\nOrt=Stra\xdfe\nPrice=\x80 5\n' >single/street.txt
check_import 1 'street.txt\tt\tStraße\t€ 5' single/street.txt
[ "$failures" -eq 0 ] && echo "libreoffice: the README's import reads every field as text"
[ "$failures" -eq 0 ]
