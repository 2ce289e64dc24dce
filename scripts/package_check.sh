#!/usr/bin/env bash
# Makes the Debian packages, the window's and the converter's, from a Release build and checks
# them as a distribution would: their contents, lintian with every tag shown (pedantic and
# informational ones too, hardening among them), the desktop entry and the AppStream metainfo;
# that the release is the changelog's in every place; that the tree built again in another folder
# gives the same bytes; and, as root, that the README's commands install them, run them and
# remove them.
# Usage: scripts/package_check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/package_check.sh BUILD_DIR}
build=${build%/}

package() {  # package BUILD_DIR: makes the two .debs there and prints the window's path
    (cd "$1" && cpack -G DEB >/dev/null)
    ls "$1"/quillet_*.deb
}

deb=$(package "$build")
convert_deb=$(ls "$build"/quillet-convert_*.deb)
echo "package: $deb $convert_deb"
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
dpkg-deb -f "$deb" Recommends | grep -qx 'quillet-convert' ||
    { echo "package: quillet does not recommend quillet-convert"; exit 1; }

# The converter's package: the program, its page and its documents, and no GUI library.
contents=$(dpkg-deb -c "$convert_deb" | awk '{print $NF}')
for path in ./usr/bin/quillet-convert ./usr/share/man/man1/quillet-convert.1.gz \
    ./usr/share/doc/quillet-convert/copyright ./usr/share/doc/quillet-convert/changelog.gz; do
    grep -qxF "$path" <<<"$contents" || { echo "package: $path is missing"; exit 1; }
done
depends=$(dpkg-deb -f "$convert_deb" Depends)
if grep -qiE 'qt|x11|xcb|gl|wayland|font' <<<"$depends"; then
    echo "package: quillet-convert depends on a GUI library: $depends"
    exit 1
fi
echo "package: quillet-convert as expected; depends on $depends"

# The changelog's top entry is the release: the package's version, the metainfo's release and
# the first release CHANGELOG.md tells of.
version=$(dpkg-parsechangelog -l src/resources/changelog -S Version)
day=$(date -u -d "$(dpkg-parsechangelog -l src/resources/changelog -S Date)" +%Y-%m-%d)
for package in "$deb" "$convert_deb"; do
    [ "$(dpkg-deb -f "$package" Version)" = "$version" ] ||
        { echo "package: version $(dpkg-deb -f "$package" Version), the changelog's $version"; exit 1; }
done
grep -qF "<release version=\"$version\" date=\"$day\">" "$build/src/org.quillet.Quillet.metainfo.xml" ||
    { echo "package: the metainfo's release is not $version of $day"; exit 1; }
[ "$(grep -m 1 '^## [0-9]' CHANGELOG.md)" = "## $version ($day)" ] ||
    { echo "package: CHANGELOG.md's latest release is not '## $version ($day)'"; exit 1; }
echo "package: release $version of $day in the changelog, the package, the metainfo and CHANGELOG.md"

echo "package: lintian -I --pedantic"
lintian -I --pedantic --fail-on error,warning,info,pedantic --tag-display-limit 0 "$deb" "$convert_deb" \
    2> >(grep -v 'running with root privileges is not recommended' >&2)
echo "package: lintian: no tags"
echo "package: desktop-file-validate"
desktop-file-validate src/resources/org.quillet.Quillet.desktop
echo "package: appstreamcli validate"
appstreamcli validate --no-net --pedantic "$build/src/org.quillet.Quillet.metainfo.xml"

# Only what goes into the package, in a folder of another name, with the compiler cache off:
# it would hand the second build the first one's objects.
again=$build-again
start=$SECONDS
rm -rf "$again"
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
CCACHE_DISABLE=1 cmake -S . -B "$again" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING=OFF \
    >/dev/null
CCACHE_DISABLE=1 cmake --build "$again" --target quillet quillet_docs quillet-convert \
    quillet_convert_docs >/dev/null
second=$(package "$again")
cmp "$deb" "$second" ||
    { echo "package: built again in $again, it differs (diffoscope tells where)"; exit 1; }
cmp "$convert_deb" "$again/$(basename "$convert_deb")" ||
    { echo "package: quillet-convert built again in $again differs"; exit 1; }
echo "package: built again in $again in $((SECONDS - start)) s: the same bytes"
rm -rf "$again"

# The README's Installing commands, as root: install with apt-get, run, remove.
if [ "$(id -u)" -ne 0 ]; then
    echo "package: not root: installing it is not tried"
elif dpkg-query -W -f='${Status}' quillet quillet-convert 2>/dev/null | grep -q 'install ok installed'; then
    echo "package: a quillet package is installed already: installing this one is not tried"
else
    apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)
    "${apt[@]}" install "./$deb" "./$convert_deb" >"$build/apt.log" 2>&1 ||
        { cat "$build/apt.log"; exit 1; }
    shown=$(quillet-convert --version | head -n 1)
    [ "$shown" = "quillet-convert (Quillet) $version" ] ||
        { echo "package: installed, quillet-convert says '$shown'"; exit 1; }
    shown=$(env -u DISPLAY -u WAYLAND_DISPLAY quillet --version)
    [ "$shown" = "quillet $version" ] || { echo "package: installed, it says '$shown'"; exit 1; }
    env -u DISPLAY -u WAYLAND_DISPLAY quillet --help | grep -q '^Usage: ' ||
        { echo "package: installed, quillet --help shows no usage"; exit 1; }
    "${apt[@]}" remove quillet quillet-convert >>"$build/apt.log" 2>&1 ||
        { cat "$build/apt.log"; exit 1; }
    for program in quillet quillet-convert; do
        [ ! -e /usr/bin/$program ] || { echo "package: removed, /usr/bin/$program is still there"; exit 1; }
    done
    echo "package: installed both with apt-get, ran --version and --help, removed"
fi
echo "package: all checks passed"
