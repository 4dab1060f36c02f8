#!/usr/bin/env bash
# Prints how long FCW.COM takes in DOSBox-X at fixed cycles on the processors it runs on:
# an 8086 at 240 cycles a millisecond (the IBM PC's 4.77 MHz), a 286 at 750 (8 MHz) and a
# 386 at 3,000; on a model of 48,000 bytes (4,000 polygons, the pass's most work) and on
# the sample cube, beside an empty .COM program run the same way. Each figure is the time
# of a session of RUNS runs (the best of three sessions), less that of a session that runs
# nothing, divided by RUNS: DOSBox-X runs its fixed cycles in real time, so the times are
# the emulated machine's. (It loads programs and serves INT 21h in native code, so what a
# real machine spends in DOS itself is not in them.)
# usage: bench/measure-dos.sh FCW.COM NPM_DIR   (NPM_DIR: where tests/dos/dosbox-x.sh
#        installed the emulator)
set -eu
com=$(realpath "$1")
emulators=$(realpath "$2")/node_modules/emulators
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# shellcheck source=tests/lib.sh
source "$top/tests/lib.sh"

cp "$com" FCW.COM
printf '\xb8\x00\x4c\xcd\x21' >EMPTY.COM   # mov ax, 4C00h; int 21h
rec $S 1 -2 3 >S.BIN
repeat S.BIN 4000 >BIG.3D
cp "$top/examples/cube.3d" CUBE.3D

# session CPU CYCLES COMMAND RUNS: the wall-clock milliseconds of one emulator session
# that runs COMMAND RUNS times (none: no command), each time on a fresh copy of the files.
session() {
    local cpu=$1 cycles=$2 command=$3 runs=$4 dir lines=("@ECHO OFF") i start end
    dir=$(mktemp -d "$work/session.XXXXXX")
    cp FCW.COM EMPTY.COM BIG.3D CUBE.3D "$dir/"
    if [ "$command" != none ]; then
        for ((i = 0; i < runs; i++)); do lines+=("$command > NUL"); done
    fi
    printf '%s\r\n' "${lines[@]}" >"$dir/CASES.BAT"
    printf '%s\r\n' "@ECHO OFF" "COMMAND /C CASES.BAT > ALL.OUT" "ECHO done> DONE.TXT" >"$dir/RUN.BAT"
    start=$(date +%s%N)
    FCW_DOSBOX_CYCLES=$cycles FCW_DOSBOX_SECONDS=600 timeout 700 \
        node "$top/tests/dos/dosbox-x.js" "$emulators" ibm "$cpu" "$dir" >"$dir/emulator.log" 2>&1 || true
    end=$(date +%s%N)
    if [ -e "$dir/DONE.TXT" ]; then echo $(((end - start) / 1000000)); else echo failed; fi
    rm -rf "$dir"
}

# best CPU CYCLES COMMAND RUNS: the shortest of three sessions that ran to their end; the
# host adds to a session's time, never takes away.
best() {
    local best=999999999 t tries=0 done=0
    while [ $done -lt 3 ] && [ $tries -lt 6 ]; do
        tries=$((tries + 1))
        t=$(session "$@")
        [ "$t" = failed ] && continue
        done=$((done + 1))
        [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}

for c in "8086 240 4" "286 750 8" "386 3000 20"; do
    set -- $c
    cpu=$1 cycles=$2 runs=$3
    none=$(best "$cpu" "$cycles" none "$runs")
    empty=$(best "$cpu" "$cycles" EMPTY "$runs")
    big=$(best "$cpu" "$cycles" "FCW BIG.3D" "$runs")
    cube=$(best "$cpu" "$cycles" "FCW CUBE.3D" "$runs")
    awk -v cpu="$cpu" -v c="$cycles" -v r="$runs" -v n="$none" -v e="$empty" -v b="$big" -v k="$cube" 'BEGIN {
        printf "DOS run, %s at %d cycles/ms: 48,000 bytes %.0f ms, sample cube %.0f ms, empty .COM %.1f ms (DOSBox-X, best of 3 sessions of %d runs)\n",
               cpu, c, (b - n) / r, (k - n) / r, (e - n) / r, r
    }'
done
