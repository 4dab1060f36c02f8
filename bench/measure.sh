#!/usr/bin/env bash
# Prints the two speed figures of the release build:
#   1. the record pass over 48,000 bytes of S records against memcpy of 48,000 bytes
#      (medians of Google Benchmark repetitions, measured side by side in one run);
#   2. the instructions a whole run of fcw on that file costs beyond an empty C program
#      linked the same way, counted by callgrind (repeatable, unlike times).
# usage: bench/measure.sh [BUILD_DIR]   (default build/release; builds it if needed)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/release}
if [ ! -x "$build/bench/fcw_bench" ] || [ ! -x "$build/fcw" ]; then
    (cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" >/dev/null)
fi
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/fcw_bench" --benchmark_filter='^BM_(memcpy|reverse_polygons|reverse_polygons_plain)$' \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_format=csv \
    >"$work/bench.csv" 2>/dev/null
median() { awk -F, -v n="\"$1_median\"" '$1 == n { print $3 }' "$work/bench.csv"; }
copy=$(median BM_memcpy)
pass=$(median BM_reverse_polygons)
plain=$(median BM_reverse_polygons_plain)
awk -v c="$copy" -v p="$pass" -v q="$plain" 'BEGIN {
    printf "record pass:   %.0f ns for 48,000 bytes; memcpy %.0f ns; ratio %.2f (goal <= 3)\n", p, c, p / c
    printf "plain pass:    %.0f ns; ratio %.2f\n", q, q / c
}'

# The empty program is linked as fcw is: dynamically, unless fcw is static.
link=()
if ! readelf -d "$build/fcw" 2>/dev/null | grep -q NEEDED; then
    link=(-static)
fi
cc -O2 "${link[@]}" "$top/bench/empty.c" -o "$work/empty"
for _ in $(seq 4000); do printf 'abcdef\x53\x00abcd'; done >"$work/S.3d"
count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
          awk '/Collected/ { print $NF }'; }
empty=$(count "$work/empty")
(cd "$work" && cp S.3d RUN.3d)
run=$(cd "$work" && count "$build/fcw" RUN.3d)
if [ -z "$run" ] || [ -z "$empty" ]; then
    echo "callgrind gave no count" >&2
    exit 1
fi
awk -v r="$run" -v e="$empty" 'BEGIN {
    printf "whole run:     %d instructions; empty program %d; overhead %d (goal <= 30000), %.3f times the empty program\n", r, e, r - e, r / e
}'
