#!/usr/bin/env bash
# The habits CI keeps: format, clang-tidy, cppcheck (unused functions too) and shellcheck, all
# quiet. Usage: scripts/lint.sh BUILD_DIR (a configured build with compile_commands.json), or
# scripts/lint.sh --quick for the two that need no build (format and shellcheck), in seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD_DIR | --quick}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
# The Windows front compiles only in the cross build: tidy sees it there, below.
mapfile -t compiled < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'tools/*.cpp' | grep -v 'win32')
mapfile -t windows_sources < <(git ls-files '*win32*.cpp')
windows="build-windows"
mapfile -t scripts < <(git ls-files '*.sh' .ci/run bench/compare)

echo "lint: clang-format over ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"
if [ "$build" = "--quick" ]; then
    echo "lint: shellcheck over ${#scripts[@]} scripts"
    shellcheck -x "${scripts[@]}"
    echo "lint: the quick ones quiet"
    exit 0
fi

echo "lint: clang-tidy over ${#compiled[@]} files"
printf "%s\n" "${compiled[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2> >(grep -v "warnings\? generated" >&2)

if [ -f "$windows/compile_commands.json" ]; then
    # The cross build's commands, for mingw-w64's target. Clang 14 does not find the C++ library
    # of a GCC whose folder is named 12-posix: the compiler says where it is. Clang has no use for
    # the cross build's LTO flags. The Windows API passes pointers in integers (LPARAM, window
    # data, control ids), so the check against that casting stays on for the other sources only.
    mingw=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-Wno-ignored-optimization-argument)
    while read -r folder; do
        mingw+=("--extra-arg=-isystem$folder")
    done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 |
        sed -n '/#include <...> search starts here/,/End of search list/p' | grep '/include/c++')
    echo "lint: clang-tidy over ${#windows_sources[@]} Windows files in $windows"
    printf "%s\n" "${windows_sources[@]}" | xargs -P "$(nproc)" -n 2 clang-tidy -p "$windows" \
        --quiet --checks=-performance-no-int-to-ptr "${mingw[@]}" \
        2> >(grep -v "warnings\? generated" >&2)
else
    echo "lint: no $windows (scripts/windows_check.sh makes it): skipping clang-tidy over the Windows files"
fi

echo "lint: cppcheck over src, tools and bench"
cppcheck --enable=warning,style,performance,unusedFunction --inline-suppr --quiet \
    --error-exitcode=1 --std=c++20 --language=c++ -I src --suppress=missingIncludeSystem src tools bench

echo "lint: shellcheck over ${#scripts[@]} scripts"
shellcheck -x "${scripts[@]}"

echo "lint: all quiet"
