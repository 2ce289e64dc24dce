#!/usr/bin/env bash
# Makes the Debian package from a Release build and checks it as a distribution would: its
# contents, lintian, the desktop entry and the AppStream metainfo.
# Usage: scripts/package_check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/package_check.sh BUILD_DIR}

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quillet_*.deb)
echo "package: $deb"
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/quillet ./usr/share/man/man1/quillet.1.gz \
    ./usr/share/applications/org.quillet.Quillet.desktop \
    ./usr/share/metainfo/org.quillet.Quillet.metainfo.xml \
    ./usr/share/doc/quillet/copyright ./usr/share/doc/quillet/changelog.gz \
    ./usr/share/icons/hicolor/scalable/apps/quillet.svg; do
    grep -qxF "$path" <<<"$contents" || { echo "package: $path is missing"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
    grep -qxF "./usr/share/icons/hicolor/${size}x${size}/apps/quillet.png" <<<"$contents" ||
        { echo "package: the ${size}-pixel icon is missing"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'fonts-liberation2' ||
    { echo "package: no dependency on fonts-liberation2"; exit 1; }
echo "package: contents as expected; depends on $(dpkg-deb -f "$deb" Depends)"

echo "package: lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package: desktop-file-validate"
desktop-file-validate src/resources/org.quillet.Quillet.desktop
echo "package: appstreamcli validate"
appstreamcli validate --no-net --pedantic "$build/src/org.quillet.Quillet.metainfo.xml"
echo "package: all checks passed"
