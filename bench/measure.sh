#!/usr/bin/env bash
# Prints the two speed figures of the release build:
#   1. the record pass over 48,000 bytes of S records against memcpy of 48,000 bytes
#      (medians of Google Benchmark repetitions, measured side by side in one run);
#   2. the instructions a whole run of fcw on that file costs beyond an empty C program
#      linked the same way, counted by callgrind (repeatable, unlike times);
#   3. what the flush to storage and the read-back add to a run's time, on the file system
#      of the build folder: runs with them against runs where the fault shim answers the
#      flush itself, or the read-back's reads from what was written.
# usage: bench/measure.sh [BUILD_DIR]   (default build/ci-release; builds it if needed)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/ci-release}
shim=$build/tests/posix/libfcw_fault_shim.so
if [ ! -x "$build/bench/fcw_bench" ] || [ ! -x "$build/fcw" ] || [ ! -e "$shim" ]; then
    (cd "$top" && cmake --preset ci-release >/dev/null && cmake --build --preset ci-release >/dev/null)
fi
build=$(cd "$build" && pwd)
shim=$build/tests/posix/libfcw_fault_shim.so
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

# The flush and the read-back: medians of 41 runs each way, in turn, on a file in the
# build folder.
flush_dir=$(mktemp -d "$build/flush.XXXXXX")
cp "$work/S.3d" "$flush_dir/F.3d"
median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e6 }'; }
ways=(all no_flush no_read_back)
for way in "${ways[@]}"; do : >"$work/$way"; done
for _ in $(seq 41); do
    for way in "${ways[@]}"; do
        plan=path=F.3d
        [ "$way" = all ] || plan="path=F.3d $way"
        start=$(date +%s%N)
        (cd "$flush_dir" && FCW_FAULTS=$plan LD_PRELOAD=$shim "$build/fcw" F.3d >/dev/null)
        echo $(($(date +%s%N) - start)) >>"$work/$way"
    done
done
all=$(median_ms <"$work/all")
no_flush=$(median_ms <"$work/no_flush")
no_read_back=$(median_ms <"$work/no_read_back")
fs=$(stat -f -c %T "$flush_dir")
[ "$fs" = ext2/ext3 ] && fs=ext4 # stat names every ext file system so
rm -rf "$flush_dir"
awk -v a="$all" -v f="$no_flush" -v r="$no_read_back" -v fs="$fs" 'BEGIN {
    printf "flush:         a run takes %.2f ms with the flush, %.2f ms without it (medians of 41, on %s): %.2f ms for the flush, %.2f times\n", a, f, fs, a - f, a / f
    printf "read-back:     %.2f ms with it, %.2f ms without it: %.2f ms for reading the file again, %.2f times\n", a, r, a - r, a / r
}'
