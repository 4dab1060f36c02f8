#!/usr/bin/env bash
# The static checks over all of the project's code; any finding fails:
# - clang-tidy (with .clang-tidy), in the build: each platform's lint presets (declared in
#   tests/<name>/platform.txt, lint-<name> by default) and lint-fuzz build everything
#   with CMAKE_CXX_CLANG_TIDY, so each source is checked with the flags of a build it
#   belongs to, as it is compiled;
# - cppcheck over every folder of sources;
# - clang-format's format-check, over the C++ sources (.clang-format);
# - the mutants of tests/mutants.txt: each one's text still found once in its file, so
#   that a change to the code does not leave a mutant that can no longer be made.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# declared VAR ARG...: the words scripts/platforms.py ARG... prints, into the array VAR.
declared() {
    local -n declared_into=$1
    local text
    text=$(python3 scripts/platforms.py "${@:2}") || exit 1
    declared_into=()
    [ -z "$text" ] || mapfile -t declared_into <<<"$text"
}
declared platforms

echo "mutants: their texts in the code"
scripts/mutate.py --check || status=1

# lint PRESET: the lint preset, configured afresh and every source compiled again (so
# that a change of .clang-tidy is seen); its clang-tidy findings are what fails.
lint() {
    echo "clang-tidy: $1"
    if ! { cmake --preset "$1" --fresh && cmake --build --preset "$1" --clean-first; } >"$work/$1.log" 2>&1; then
        if grep -E 'warning:|error:' "$work/$1.log" >"$work/$1.found"; then
            sort -u "$work/$1.found"
        else
            tail -n 40 "$work/$1.log"
        fi
        status=1
    fi
}

# The declarations themselves: every preset and file they name is there, and a
# platform's use of another's tests folder is declared.
echo "declarations: scripts/platforms.py check"
python3 scripts/platforms.py check || status=1

# A platform's TIDY_DROP: a flag that only its compiler knows is an error to clang-tidy,
# and cmake/clang-tidy.py takes it out of the compile command clang-tidy is given.
echo "clang-tidy.py: a flag clang does not know taken out"
echo 'int main() { return 0; }' >"$work/drop.cpp"
tidy=(clang-tidy --quiet "$work/drop.cpp" -- g++ -fno-ipa-icf -c "$work/drop.cpp" -o "$work/drop.o")
if "${tidy[@]}" >"$work/drop.log" 2>&1; then
    echo "clang-tidy took -fno-ipa-icf: the check shows nothing"
    status=1
elif ! python3 cmake/clang-tidy.py --drop=-fno-ipa-icf -- "${tidy[@]}" >"$work/drop.log" 2>&1; then
    cat "$work/drop.log"
    status=1
fi

declared c_subset every c-subset
c_subset=(model tool "${c_subset[@]}")
for p in "${platforms[@]}"; do
    declared presets "$p" lint
    for preset in "${presets[@]}"; do
        lint "$preset"
    done
done
# The fuzz targets: the fuzz build's (clang, with the fuzzer's instrumentation).
lint lint-fuzz

echo "cppcheck: model tool platform tests fuzz bench"
if ! cppcheck --quiet --enable=warning,performance,portability,style --error-exitcode=1 --inline-suppr \
    --std=c++20 --library=googletest --suppress=missingIncludeSystem -I . -I tests/support \
    $(for dir in "${c_subset[@]}"; do
          # The core is C as well as C++: C casts, and declarations at the start of a block.
          printf -- "--suppress=cstyleCast:$dir/* --suppress=variableScope:$dir/* "
      done) \
    model tool platform tests fuzz bench; then
    status=1
fi

# The style, in the first lint build (any developer build has the target).
declared presets "${platforms[0]}" lint
echo "format-check"
if ! cmake --build "build/${presets[0]}" --target format-check >"$work/format.log" 2>&1; then
    grep -A 1 'format-check:' "$work/format.log" | grep -v '^--$' | sed 's/^-- //'
    status=1
fi

[ "$status" = 0 ] && echo "static checks: nothing reported"
exit "$status"
