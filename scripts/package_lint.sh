#!/usr/bin/env bash
# The checks a distribution makes of the packages in BUILD_DIR (cpack -G DEB made them): lintian
# with every tag shown (pedantic and informational ones too, hardening among them), the desktop
# entry and the AppStream metainfo, each with the tools of the Debian it runs on.
# Usage: scripts/package_lint.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/package_lint.sh BUILD_DIR}
build=${build%/}
debs=("$build"/*.deb)
[ -e "${debs[0]}" ] || { echo "package: no package in $build"; exit 1; }
echo "package: lintian $(lintian --version | awk '{print $NF}') -I --pedantic"
lintian -I --pedantic --fail-on error,warning,info,pedantic --tag-display-limit 0 "${debs[@]}" \
    2> >(grep -v 'running with root privileges is not recommended' >&2)
echo "package: lintian: no tags"
echo "package: desktop-file-validate"
desktop-file-validate src/resources/org.quillet.Quillet.desktop
echo "package: $(appstreamcli --version | head -n 1 | tr -s ' '): validate"
appstreamcli validate --no-net --pedantic "$build/src/org.quillet.Quillet.metainfo.xml"
