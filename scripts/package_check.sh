#!/usr/bin/env bash
# Makes the Debian packages, the window's and the converter's, from a Release build and checks
# them as a distribution would: their contents, lintian, the desktop entry and the AppStream
# metainfo (scripts/package_lint.sh); that the release is the changelog's in every place, and
# that a build of later commits, or of a tree without git, sorts above it; that another checkout of the commit, in another folder and with other file dates,
# gives the same bytes; and, as root, that the README's commands install them, run them and
# remove them.
# Usage: scripts/package_check.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/package_check.sh BUILD_DIR}
build=${build%/}

package() {  # package BUILD_DIR: makes the packages there, none left from an older version
    rm -f "$1"/*.deb
    (cd "$1" && cpack -G DEB >/dev/null)
}

cmake --build "$build" >/dev/null  # so that the packages hold the tree as it is
package "$build"
debs=("$build"/*.deb)
deb=$(ls "$build"/quillet_*.deb)
echo "package: ${debs[*]}"
convert_deb=$(ls "$build"/quillet-convert_*.deb)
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
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "quillet-convert, qt6-wayland" ] ||
    { echo "package: quillet recommends '$recommends', not quillet-convert and qt6-wayland"; exit 1; }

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

# The changelog's top entry is the release: the metainfo's release and the first release
# CHANGELOG.md tells of. The commit that made it builds that version; each later commit one above
# it and below any next release (cmake/release.cmake), so that installing it replaces the release.
release=$(dpkg-parsechangelog -l src/resources/changelog -S Version)
day=$(date -u -d "$(dpkg-parsechangelog -l src/resources/changelog -S Date)" +%Y-%m-%d)
[ "$(grep -m 1 '^## [0-9]' CHANGELOG.md)" = "## $release ($day)" ] ||
    { echo "package: CHANGELOG.md's latest release is not '## $release ($day)'"; exit 1; }
after=$(git rev-list --count HEAD "^$(git log -1 --format=%H -- src/resources/changelog)")
if [ "$after" -eq 0 ]; then
    version=$release
    [ "$(grep -m 1 '^## ' CHANGELOG.md)" = "## $release ($day)" ] ||
        { echo "package: CHANGELOG.md tells of changes after the release $release"; exit 1; }
else
    version=$release+$after.g$(git rev-parse HEAD | cut -c 1-12)
    next=${release%.*}.$((${release##*.} + 1))~
    if ! dpkg --compare-versions "$version" gt "$release" ||
        ! dpkg --compare-versions "$version" lt "$next"; then
        echo "package: $version does not sort between $release and $next"
        exit 1
    fi
fi
grep -qF "<release version=\"$version\" date=\"$day\">" "$build/src/org.quillet.Quillet.metainfo.xml" ||
    { echo "package: the metainfo's release is not $version of $day"; exit 1; }
for package in "${debs[@]}"; do
    [ "$(dpkg-deb -f "$package" Version)" = "$version" ] ||
        { echo "package: $package is version $(dpkg-deb -f "$package" Version), not $version"; exit 1; }
done
echo "package: release $release of $day in the changelog, the metainfo and CHANGELOG.md;" \
    "$after commits after it: version $version"

bash scripts/package_lint.sh "$build"

# A tree that is no checkout, as `git archive` makes one and as one copied without it: each says
# it is not the release, and sorts above it and below the next.
bare=$(mktemp -d /var/tmp/quillet-bare.XXXXXX)
trap 'rm -rf "$bare"' EXIT
git archive HEAD | tar -x -C "$bare"
next=${release%.*}.$((${release##*.} + 1))~
for tree in archive copy; do
    # shellcheck disable=SC2016 # the placeholder itself
    [ $tree = archive ] || printf '$Format:%%H$\n' >"$bare/cmake/archived_commit"
    shown=$(cmake -S "$bare" -B "$bare/build" -DQUILLET_GUI=OFF -DBUILD_TESTING=OFF |
        sed -n 's/^-- Quillet //p')
    rm -rf "$bare/build"
    want=$release+git
    [ $tree = copy ] || want=$release+git.g$(git rev-parse HEAD | cut -c 1-12)
    if [ "$shown" != "$want" ] || ! dpkg --compare-versions "$shown" gt "$release" ||
        ! dpkg --compare-versions "$shown" lt "$next"; then
        echo "package: a tree without git ($tree) builds '$shown', not $want between $release and $next"
        exit 1
    fi
    echo "package: a tree without git ($tree) builds $shown"
done
rm -rf "$bare"

# Another checkout of the commit, in another folder, its files of another date and made under
# another umask, built without the compiler cache (it would hand over the first build's objects):
# every package must be the same, byte for byte. The tree's changes not yet committed are not in
# it.
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
    echo "package: the tree has changes not committed: the two builds may differ by them"
again=$(mktemp -d /var/tmp/quillet-again.XXXXXX)
trap 'rm -rf "$again"' EXIT
start=$SECONDS
(
    umask 002
    git clone -q --shared --no-checkout . "$again/tree"
    git -C "$again/tree" checkout -q --detach "$(git rev-parse HEAD)"
)
find "$again/tree" -path "$again/tree/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
CCACHE_DISABLE=1 cmake -S "$again/tree" -B "$again/build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DBUILD_TESTING=OFF >/dev/null
CCACHE_DISABLE=1 cmake --build "$again/build" >/dev/null
package "$again/build"
names() { for package in "$@"; do basename "$package"; done; }
[ "$(names "$again/build"/*.deb)" = "$(names "${debs[@]}")" ] ||
    { echo "package: the other checkout made $(names "$again/build"/*.deb)"; exit 1; }
for package in "${debs[@]}"; do
    cmp "$package" "$again/build/$(basename "$package")" ||
        { echo "package: $(basename "$package") differs in the other checkout (diffoscope tells where)"; exit 1; }
done
echo "package: another checkout, its files dated 2001, built in $((SECONDS - start)) s:" \
    "$(names "${debs[@]}" | tr '\n' ' ')the same bytes"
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
    shown=$(env -u DISPLAY -u WAYLAND_DISPLAY quillet --version | head -n 1)
    [ "$shown" = "quillet (Quillet) $version" ] || { echo "package: installed, it says '$shown'"; exit 1; }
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
