#!/usr/bin/env bash
# What the AVX2 record pass gives a whole run: the release build with it (the default)
# and without it (FCW_WIDE_PASS=OFF), both made here from the same sources, each run on a
# file of 48,000 bytes of S records (the pass's best case: every record turned over):
#   - callgrind's instructions for a whole run, each build;
#   - the time of a whole run, in memory (tmpfs, where the flush costs nothing): the two
#     builds and a second copy of the first started in turn with posix_spawn, ROUNDS
#     rounds, the medians of the rounds' ratios; the copy's ratio is the noise of the
#     measurement itself. Done SESSIONS times, to show how much a figure moves.
# Prints only.
# usage: bench/wide-pass.sh [ROUNDS [SESSIONS]]   (1000 and 3)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1000}
sessions=${2:-3}
work=$(mktemp -d)
memory=$(mktemp -d /dev/shm/fcw-wide.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work" "$memory"' EXIT
for way in ON OFF; do
    cmake -S "$top" -B "$work/$way" -DCMAKE_BUILD_TYPE=Release -DFCW_WIDE_PASS=$way >/dev/null
    cmake --build "$work/$way" --target fcw >/dev/null
done
if ! nm -C "$work/ON/fcw" | grep -q wide_pass || nm -C "$work/OFF/fcw" | grep -q wide_pass; then
    echo "the builds are not with and without the wide pass" >&2
    exit 1
fi
cp "$work/ON/fcw" "$work/fcw-again"
cc -O2 "$top/bench/spawn_time.c" -o "$work/spawn_time"
for _ in $(seq 4000); do printf 'abcdef\x53\x00abcd'; done >"$work/S.3d"

count() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
          awk '/Collected/ { print $NF }'; }
cp "$work/S.3d" "$work/RUN.3d"
with=$(cd "$work" && count "$work/ON/fcw" RUN.3d)
cp "$work/S.3d" "$work/RUN.3d"
without=$(cd "$work" && count "$work/OFF/fcw" RUN.3d)
echo "a whole run on 48,000 bytes of S records, callgrind instructions: with the AVX2 pass $with," \
     "without it $without ($((without - with)) more)"

# Every other session starts the build without the pass first in each round, so that
# the place in the round does not count for either.
for s in $(seq "$sessions"); do
    for name in with without again; do cp "$work/S.3d" "$memory/$name.3d"; done
    if [ $((s % 2)) = 1 ]; then
        (cd "$memory" && "$work/spawn_time" "$rounds" "$work/ON/fcw" with.3d -- "$work/OFF/fcw" without.3d \
            -- "$work/fcw-again" again.3d) >"$work/spawn"
        order="with first"
    else
        (cd "$memory" && "$work/spawn_time" "$rounds" "$work/OFF/fcw" without.3d -- "$work/ON/fcw" with.3d \
            -- "$work/fcw-again" again.3d) | awk 'NR == 1 { l1 = $1 " " $2 " " $4 } NR == 2 { print $1, $2, 1, $3 }
                                                   NR == 2 { print l1 } NR == 3 { print $1, $2, $4 }' >"$work/spawn"
        order="without first"
    fi
    awk -v s="$s" -v r="$rounds" -v order="$order" 'NR == 1 { w = $2 } NR == 2 { o = $2; ratio = $3 } NR == 3 { again = $3 }
         END { printf "session %d (%d rounds, in memory, %s): with %.0f µs, without %.0f µs: without/with %.4f; the same build again/with %.4f\n", s, r, order, w, o, ratio, again }' \
        "$work/spawn"
done
