#!/usr/bin/env bash
# The habits CI keeps: format, clang-tidy, cppcheck (unused functions too) and shellcheck, all
# quiet. Usage: scripts/lint.sh BUILD_DIR (a configured build with compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/lint.sh BUILD_DIR}

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
# The Windows front is compiled by the cross build alone, with its warnings; tidy sees Linux's.
mapfile -t compiled < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp' 'tools/*.cpp' | grep -v 'win32')
mapfile -t scripts < <(git ls-files '*.sh' .ci/run bench/compare)

echo "lint: clang-format over ${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}"

echo "lint: clang-tidy over ${#compiled[@]} files"
printf "%s\n" "${compiled[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2> >(grep -v "warnings\? generated" >&2)

echo "lint: cppcheck over src, tools and bench"
cppcheck --enable=warning,style,performance,unusedFunction --inline-suppr --quiet \
    --error-exitcode=1 --std=c++20 --language=c++ -I src --suppress=missingIncludeSystem src tools bench

echo "lint: shellcheck over ${#scripts[@]} scripts"
shellcheck "${scripts[@]}"

echo "lint: all quiet"
