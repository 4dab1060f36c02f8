#!/usr/bin/env bash
# clang-tidy (with .clang-tidy) and cppcheck over all of the project's code: each source
# is checked with the compile commands of a build it belongs to. Any finding fails.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# tidy BUILD_DIR [--extra-arg=...] FILES...: clang-tidy over FILES with that build's
# compile commands.
tidy() {
    local db=$1; shift
    local extra=()
    while [[ ${1:-} == --extra-arg=* ]]; do extra+=("$1"); shift; done
    echo "clang-tidy ($db): $*"
    if ! printf '%s\n' "$@" | xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p "$db" "${extra[@]}" >"$work/tidy.log" 2>&1; then
        grep -E 'warning:|error:' "$work/tidy.log" || cat "$work/tidy.log"
        status=1
    fi
}

configure() { cmake --preset "$1" --fresh >"$work/configure-$1.log" 2>&1 || { cat "$work/configure-$1.log"; status=1; }; }

configure dev
tidy build/dev model/*.cpp tool/*.cpp platform/posix/*.cpp tests/unit/*.cpp tests/support/*.cpp bench/*.cpp
configure fuzz
tidy build/fuzz fuzz/*.cpp
# FCW.COM is bcc's; the DOS build compiles the same sources as C++ as well, for this.
configure dos
tidy build/dos platform/dos/*.cpp
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    configure windows
    # clang is told the target and the C++ headers of MinGW-w64's g++, which it does
    # not find by itself.
    mingw_includes=()
    while read -r dir; do
        mingw_includes+=("--extra-arg=-isystem$dir")
    done < <(echo | x86_64-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 |
             sed -n '/^#include <...> search starts here:/,/^End of search list./{/^ .*c++/s/^ //p}')
    tidy build/windows --extra-arg=--target=x86_64-w64-mingw32 "${mingw_includes[@]}" platform/windows/*.cpp
fi

configure web
tidy build/web platform/web/*.cpp platform/freestanding/*.cpp

echo "cppcheck: model tool platform tests fuzz bench"
if ! cppcheck --quiet --enable=warning,performance,portability,style --error-exitcode=1 --inline-suppr \
    --std=c++20 --library=googletest --suppress=missingIncludeSystem -I . -I tests/support \
    $(for dir in model tool platform/dos platform/freestanding; do
          # The core is C as well as C++: C casts, and declarations at the start of a block.
          printf -- "--suppress=cstyleCast:$dir/* --suppress=variableScope:$dir/* "
      done) \
    model tool platform tests fuzz bench; then
    status=1
fi

[ "$status" = 0 ] && echo "static checks: nothing reported"
exit "$status"
