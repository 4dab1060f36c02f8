#!/usr/bin/env bash
# Measures the release build and the static Linux build, and prints the lines of the
# speed table of doc/speed.md, with where and when they were measured, ready to paste:
#   - the record pass over 48,000 bytes of S records against memcpy of 48,000 bytes
#     (medians of Google Benchmark repetitions, measured side by side in one run);
#   - the instructions a whole run on that file costs beyond an empty C program linked
#     the same way, counted by callgrind (repeatable, unlike times), for each build;
#   - a whole run on the sample cube, each build, an empty dynamically linked C program
#     and an empty static one started in turn (posix_spawn), the medians of the rounds'
#     ratios and their spread over three sessions: in memory (tmpfs), where the flush to
#     storage costs nothing, and on the build folder's file system; and the static
#     build's size;
#   - what the flush to storage and the read-back add to a run's time, on the file system
#     of the build folder: runs with them against runs where the fault shim answers the
#     flush itself, or the read-back's reads from what was written (medians, in turn);
#   - 1,000 copies of the sample cube, a run each, by the README's batch commands.
# Then it checks that doc/speed.md's table has these rows, so that none goes stale unseen.
# usage: bench/measure.sh [BUILD_DIR [STATIC_BUILD_DIR]]   (default build/ci-release and
#        build/ci-linux; builds them if needed)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/ci-release}
static_build=${2:-$top/build/ci-linux}
shim=$build/tests/posix/libfcw_fault_shim.so
if [ ! -x "$build/bench/fcw_bench" ] || [ ! -x "$build/fcw" ] || [ ! -e "$shim" ]; then
    (cd "$top" && cmake --preset ci-release >/dev/null && cmake --build --preset ci-release >/dev/null)
fi
if [ ! -x "$static_build/fcw" ]; then
    (cd "$top" && cmake --preset ci-linux >/dev/null && cmake --build --preset ci-linux >/dev/null)
fi
build=$(cd "$build" && pwd)
static_build=$(cd "$static_build" && pwd)
shim=$build/tests/posix/libfcw_fault_shim.so
work=$(mktemp -d)
# LD_PRELOAD splits its value at spaces and colons: the shim is loaded from /tmp.
preload=$(mktemp -d /tmp/fcw-preload.XXXXXX)
trap 'rm -rf "$work" "$preload"' EXIT
cp "$shim" "$preload/" && shim=$preload/${shim##*/}
rows=$work/rows
: >"$rows"
row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3" >>"$rows"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The record pass.
"$build/bench/fcw_bench" --benchmark_filter='^BM_(memcpy|reverse_polygons)$' \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_format=csv \
    >"$work/bench.csv" 2>/dev/null
bench_median() { awk -F, -v n="\"$1_median\"" '$1 == n { print $3 }' "$work/bench.csv"; }
copy=$(bench_median BM_memcpy)
pass=$(bench_median BM_reverse_polygons)
row "the record pass over 48,000 bytes of S records, against \`memcpy\` of 48,000 bytes" \
    "$(awk -v p="$pass" -v c="$copy" 'BEGIN { printf "%.2f × (%.0f ns against %.0f ns)", p / c, p, c }')" "—"

# A whole run, in instructions. The empty program is linked as fcw is: dynamically,
# unless fcw is static.
link=()
if ! readelf -d "$build/fcw" 2>/dev/null | grep -q NEEDED; then
    link=(-static)
fi
cc -O2 "${link[@]}" "$top/bench/empty.c" -o "$work/empty"
# The static build's: musl, linked statically (musl-tools' musl-gcc).
musl-gcc -O2 -static "$top/bench/empty.c" -o "$work/empty-static"
for _ in $(seq 4000); do printf 'abcdef\x53\x00abcd'; done >"$work/S.3d"
count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
          awk '/Collected/ { print $NF }'; }
empty=$(count "$work/empty")
cp "$work/S.3d" "$work/RUN.3d"
run=$(cd "$work" && count "$build/fcw" RUN.3d)
empty_static=$(count "$work/empty-static")
cp "$work/S.3d" "$work/RUN.3d"
run_static=$(cd "$work" && count "$static_build/fcw" RUN.3d)
if [ -z "$run" ] || [ -z "$empty" ] || [ -z "$run_static" ] || [ -z "$empty_static" ]; then
    echo "callgrind gave no count" >&2
    exit 1
fi
row "a whole run on that file, beyond an empty C program linked the same way (callgrind instructions)" \
    "$(awk -v r="$run" -v e="$empty" 'BEGIN { printf "%d (%d against %d)", r - e, r, e }')" "—"
row "the same, the static build (\`linux\`: musl, linked statically), beyond an empty C program linked as it is" \
    "$(awk -v r="$run_static" -v e="$empty_static" -v d="$run" \
       'BEGIN { printf "%d (%d against %d); the whole run %.2f × the dynamic build'"'"'s", r - e, r, e, r / d }')" "—"

# A whole run, timed as a shell starts it: the sample cube, the empty (dynamically
# linked) C program, the release build, the static build and an empty C program linked
# as the static build is (its start and exit: the floor of any run of it) each started
# in turn with posix_spawn, three sessions of 200 rounds, the medians of the rounds'
# ratios (spawn_time prints each program's ratio to every other), and how much they vary
# from session to session. In memory first, where the flush costs nothing and the runs
# are the processes alone; then on the build folder's file system.
cc -O2 "$top/bench/spawn_time.c" -o "$work/spawn_time"
memory=$(mktemp -d /dev/shm/fcw-measure.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT
on_disk=$(mktemp -d "$build/spawn.XXXXXX")
# spawn_in FOLDER: the four, in FOLDER (the static build on a cube of its own), in three
# sessions of 200 rounds, into FOLDER/spawn.1 to 3.
spawn_in() {
    local session
    mkdir -p "$1/static"
    cp "$top/examples/cube.3d" "$1/CUBE.3d"
    cp "$top/examples/cube.3d" "$1/static/CUBE.3d"
    for session in 1 2 3; do
        (cd "$1" && "$work/spawn_time" 200 "$work/empty" -- "$build/fcw" CUBE.3d -- "$static_build/fcw" \
            static/CUBE.3d -- "$work/empty-static") >"$1/spawn.$session"
    done
}
# spread FOLDER LINE FIELD: the field of that line of the three sessions as "M × (L–H)":
# the middle of the three, and the lowest and highest, which show how much it varies.
spread() {
    awk -v line="$2" -v field="$3" 'FNR == line { v[++k] = $field }
        END { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
              printf "%.2f × (%.2f–%.2f)", v[2], v[1], v[3] }' "$1/spawn.1" "$1/spawn.2" "$1/spawn.3"
}
# micro FOLDER LINE: that program's median time of the middle session, in µs.
micro() { awk -v line="$2" 'FNR == line { printf "%.0f µs", $2 }' "$1/spawn.2"; }
spawn_in "$memory"
spawn_in "$on_disk"
memory_fs=$(stat -f -c %T "$memory")
disk_fs=$(stat -f -c %T "$on_disk")
[ "$disk_fs" = ext2/ext3 ] && disk_fs=ext4 # stat names every ext file system so
where=""
[ "$memory_fs" = tmpfs ] || where=", on $memory_fs: no tmpfs here"
sessions="started in turn with \`posix_spawn\`, 3 sessions of 200 rounds: the middle session's median of the ratios, and the lowest and highest"
row "a whole run on the sample cube in memory (tmpfs, where the flush costs nothing), against an empty C program ($sessions)" \
    "$(spread "$memory" 2 3) ($(micro "$memory" 2) against $(micro "$memory" 1))$where" "—"
row "the static build (\`linux\`) in the same run: against the empty C program, and against the dynamic build (\`release\`)" \
    "$(spread "$memory" 3 3) ($(micro "$memory" 3)); $(spread "$memory" 3 4) the dynamic build" \
    "at most 0.45 × the empty C program"
row "the static build against an empty C program linked as it is (musl, static: its start and exit alone, the floor of any run), in the same run" \
    "$(spread "$memory" 3 6) ($(micro "$memory" 3) against $(micro "$memory" 4))" "—"
row "the same on the build folder's file system ($disk_fs), where each run's flush to storage is part of it" \
    "the dynamic build $(spread "$on_disk" 2 3) ($(micro "$on_disk" 2) against $(micro "$on_disk" 1)), the static $(spread "$on_disk" 3 3) ($(micro "$on_disk" 3)), $(spread "$on_disk" 3 4) the dynamic build" "—"
rm -rf "$on_disk"
size=$(stat -c %s "$static_build/fcw")
row "the static build's \`fcw\`, stripped, as its archive holds it" \
    "$(awk -v s="$size" 'BEGIN { printf "%d bytes (%.1f KB)", s, s / 1024 }')" "at most 32 KB"

# The flush and the read-back: 41 runs each way, in turn, on a file in the build folder.
flush_dir=$(mktemp -d "$build/flush.XXXXXX")
cp "$work/S.3d" "$flush_dir/F.3d"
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
all=$(median <"$work/all")
no_flush=$(median <"$work/no_flush")
no_read_back=$(median <"$work/no_read_back")
fs=$(stat -f -c %T "$flush_dir")
[ "$fs" = ext2/ext3 ] && fs=ext4 # stat names every ext file system so
rm -rf "$flush_dir"
# added A B: what A's median adds to B's, or where A is no slower, that the difference is
# lost in the noise of the machine (it never costs less to do more).
added() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a <= b) printf "within the noise (%.2f ms against %.2f ms without)", a / 1e6, b / 1e6
                                     else printf "%.2f ms, %.2f × (a run takes %.2f ms)", (a - b) / 1e6, a / b, a / 1e6 }'
}
row "what the flush to storage adds to a run (medians of 41 runs each way, in turn)" "$(added "$all" "$no_flush")" "—"
row "what reading the file again adds to a run, measured the same way" "$(added "$all" "$no_read_back")" "—"

# Batches: 1,000 copies of the cube, by the README's two commands, each timed three
# times in turn (the best of each).
batch=$work/batch
mkdir "$batch"
for i in $(seq 1000); do cp "$top/examples/cube.3d" "$batch/M$i.3d"; done
: >"$work/loop"
: >"$work/find"
: >"$work/static-loop"
for _ in 1 2 3; do
    start=$(date +%s%N)
    (cd "$batch" && for f in *.3d *.3D; do [ -e "$f" ] || continue; "$build/fcw" "$f"; done >/dev/null)
    echo $(($(date +%s%N) - start)) >>"$work/loop"
    start=$(date +%s%N)
    (cd "$batch" && find . -iname '*.3d' -execdir "$build/fcw" {} \; >/dev/null)
    echo $(($(date +%s%N) - start)) >>"$work/find"
    start=$(date +%s%N)
    (cd "$batch" && for f in *.3d *.3D; do [ -e "$f" ] || continue; "$static_build/fcw" "$f"; done >/dev/null)
    echo $(($(date +%s%N) - start)) >>"$work/static-loop"
done
best() { sort -n "$1" | head -n 1; }
row "1,000 copies of the sample cube, a run each, with the \`for\` loop of Using it" \
    "$(awk -v t="$(best "$work/loop")" 'BEGIN { printf "%.1f s", t / 1e9 }')" "—"
row "the same with \`find . -iname '*.3d' -execdir fcw {} \\;\`" \
    "$(awk -v t="$(best "$work/find")" 'BEGIN { printf "%.1f s", t / 1e9 }')" "—"
row "the \`for\` loop with the static build" \
    "$(awk -v t="$(best "$work/static-loop")" 'BEGIN { printf "%.1f s", t / 1e9 }')" "—"

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
machine="${cpu:-an unknown processor}, $(nproc) cores"
if command -v systemd-detect-virt >/dev/null && [ "$(systemd-detect-virt 2>/dev/null || true)" != none ]; then
    machine="a virtual machine ($machine)"
fi
echo "Measured with \`bench/measure.sh\` on $(date -u +%Y-%m-%d), on $machine, $(uname -s) $(uname -r), $fs:"
echo
echo "| figure | measured | goal |"
echo "|---|---|---|"
cat "$rows"

# doc/speed.md's table must have these rows (its figures are a run's, pasted; it has the
# MS-DOS one of bench/measure-dos.sh besides).
label() { sed -n 's/^| \(.*\) | .* | .* |$/\1/p'; }
label <"$rows" >"$work/labels"
label <"$top/doc/speed.md" >"$work/doc"
if [ "$(grep -c -x -F -f "$work/doc" "$work/labels")" != "$(wc -l <"$work/labels")" ]; then
    echo
    echo "doc/speed.md's table does not have these rows; its rows are:"
    cat "$work/doc"
    exit 1
fi
