#!/usr/bin/env bash
# Draws every icon from the one source, src/resources/quillet.svg: the hicolor PNGs from 24 to 256
# pixels and the Windows .ico of every size (its 256-pixel picture kept as PNG, as Windows takes
# it). The 16-pixel picture is the hand-drawn one without a shadow (quillet_16.xpm, as PNG). Every
# picture of the .ico but that PNG has 256 colours (8 bits a pixel), as the program's icon is
# drawn, though its three would fit in fewer. Run after changing the SVG; the results are checked
# in.
# Needs Debian's librsvg2-bin and icoutils.
set -euo pipefail
cd "$(dirname "$0")/../src/resources"
for size in 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" quillet.svg -o "quillet_$size.png"
done
icotool -c -b 8 -o quillet.ico quillet_16.png quillet_24.png quillet_32.png quillet_48.png \
    quillet_64.png quillet_128.png --raw=quillet_256.png
