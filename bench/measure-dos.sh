#!/usr/bin/env bash
# Prints how long FCW.COM takes in DOSBox at a fixed 3,000 cycles a millisecond (about a
# 386), on a 48,000-byte model and on the sample cube, beside an empty .COM program run
# the same way. Each figure is the time of 20 runs in one DOSBox session (the best of
# three sessions), less that of a session that runs nothing, divided by 20: DOSBox runs
# its fixed cycles in real time, so the times are the emulated machine's, and a
# millisecond is 3,000 cycles (about as many instructions).
# usage: bench/measure-dos.sh FCW.COM
set -eu
com=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$top/tests/dos/cases.sh"

cp "$com" FCW.COM
printf '\xb8\x00\x4c\xcd\x21' >EMPTY.COM   # mov ax, 4C00h; int 21h
sample >SAMPLE.BIN
repeat SAMPLE.BIN 800 >BIG.3D
cp "$top/examples/cube.3d" CUBE.3D
runs=20
for c in "NONE" "EMPTY EMPTY" "BIG FCW BIG.3D" "CUBE FCW CUBE.3D"; do
    set -- $c
    name=$1; shift
    {
        printf '@ECHO OFF\r\n'
        if [ $# -gt 0 ]; then
            for _ in $(seq $runs); do printf '%s > NUL\r\n' "$*"; done
        fi
        printf 'EXIT\r\n'
    } >"$name.BAT"
done
session_ms() {
    local start end
    start=$(date +%s%N)
    dosbox "$1.BAT" "fixed 3000"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
# The best of three sessions each: the host adds to a session's time, never takes away.
best_ms() {
    local best=999999 t
    for _ in 1 2 3; do
        t=$(session_ms "$1")
        [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}
none=$(best_ms NONE)
empty=$(best_ms EMPTY)
big=$(best_ms BIG)
cube=$(best_ms CUBE)
awk -v n="$none" -v e="$empty" -v b="$big" -v c="$cube" -v r="$runs" 'BEGIN {
    ep = (e - n) / r; bp = (b - n) / r; cp = (c - n) / r
    # DOSBox loads a program with its own native code: an empty one costs next to no
    # emulated time, often less than the host adds to a session.
    if (ep >= 0.5) {
        ratio_b = sprintf("%.0f times the empty .COM (%.1f ms)", bp / ep, ep)
        ratio_c = sprintf("%.0f times the empty .COM", cp / ep)
    } else {
        ratio_b = "an empty .COM: under 0.5 ms"
        ratio_c = ratio_b
    }
    printf "DOS run, 48,000 bytes: %.0f ms in DOSBox at 3,000 cycles/ms (%.0f cycles); %s\n", bp, bp * 3000, ratio_b
    printf "DOS run, sample cube:  %.0f ms (%.0f cycles); %s\n", cp, cp * 3000, ratio_c
}'
