#!/usr/bin/env bash
# Prints how long FCW.COM takes in DOSBox-X at fixed cycles on the processors it runs on:
# an 8086 at 240 cycles a millisecond (the IBM PC's 4.77 MHz), a 286 at 750 (8 MHz) and a
# 386 at 3,000; on a model of 48,000 bytes (4,000 polygons, the pass's most work) and on
# the sample cube, beside an empty .COM program. The times are the emulated machine's, read
# from its own timer by CLOCK.COM (bench/dos-clock.asm) before and after each run, so the
# host's load does not change them: a whole run, from the shell loading the program to its
# exit, is the time between the two CLOCKs around it less the time between two CLOCKs
# with nothing between them (the median of RUNS of each). (DOSBox-X loads programs and
# serves INT 21h in native code, so what a real machine spends in DOS itself is not in
# them.) A session that does not end, or a figure that cannot be (a time below 0, FCW.COM
# not above the empty program, the cube not below the 48,000 bytes), fails the script.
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

runs=5
cp "$com" FCW.COM
nasm -f bin -o CLOCK.COM "$top/bench/dos-clock.asm"
printf '\xb8\x00\x4c\xcd\x21' >EMPTY.COM   # mov ax, 4C00h; int 21h
rec $S 1 -2 3 >S.BIN
repeat S.BIN 4000 >BIG.3D
cp "$top/examples/cube.3d" CUBE.3D

# session CPU CYCLES: the emulator's session on that processor in the folder CPU, which
# leaves the CLOCKs' lines in CPU/TIMES.TXT: RUNS times nothing, then RUNS times each of
# the programs, each between two CLOCKs.
session() {
    local dir=$1 lines=("@ECHO OFF" "CLOCK SET") command i
    mkdir "$dir"
    cp FCW.COM CLOCK.COM EMPTY.COM BIG.3D CUBE.3D "$dir/"
    for command in "" EMPTY "FCW CUBE.3D" "FCW BIG.3D"; do
        for ((i = 0; i < runs; i++)); do
            lines+=(CLOCK ${command:+"$command > NUL"} CLOCK)
        done
    done
    printf '%s\r\n' "${lines[@]}" "ECHO done> DONE.TXT" >"$dir/RUN.BAT"
    FCW_DOSBOX_CYCLES=$2 FCW_DOSBOX_SECONDS=600 timeout 700 \
        node "$top/tests/dos/dosbox-x.js" "$emulators" ibm "$1" "$dir" >"$dir/emulator.log" 2>&1 || true
}

# ran_through CPU: the session on CPU ran to its end.
ran_through() { [ -e "$1/DONE.TXT" ] && [ "$(wc -l <"$1/TIMES.TXT")" = $((8 * runs)) ]; }
# The emulator fails a run now and then on a busy machine (tests/dos/dosbox-x.sh): such a
# session is made again, at most three times in all. The emulated clock is the same
# whatever runs beside it, so the three go at once where there are processors for them.
machines=("8086 240" "286 750" "386 3000")
measure() {
    local try
    for try in 1 2 3; do
        rm -rf "$1"
        session "$1" "$2"
        ran_through "$1" && return
        sleep "$try"
    done
}
for m in "${machines[@]}"; do
    measure $m &
    [ "$(nproc 2>/dev/null || echo 2)" -ge 3 ] || wait
done
wait
row=
for m in "${machines[@]}"; do
    set -- $m
    if ! ran_through "$1"; then
        echo "measure-dos.sh: the session on the $1 did not run to its end"
        cat "$1/emulator.log"
        exit 1
    fi
    # The medians, in ms: between two CLOCKs, and the empty .COM, the cube and the
    # 48,000 bytes less that.
    read -r between empty cube big < <(tr -d '\r' <"$1/TIMES.TXT" | awk -v r="$runs" '
        function median(a, n,    i, j, t) {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { t[NR] = $1 * 65536 + $2 }
        END {
            for (k = 0; k < 4; k++) {
                for (i = 1; i <= r; i++) { at = k * 2 * r + 2 * i - 1; d[i] = t[at + 1] - t[at] }
                m[k] = median(d, r) / 1193.182
            }
            printf "%.4f %.4f %.4f %.4f\n", m[0], m[1] - m[0], m[2] - m[0], m[3] - m[0]
        }')
    if ! awk -v n="$between" -v e="$empty" -v c="$cube" -v b="$big" 'BEGIN { exit !(n > 0 && e >= 0 && c > e && b > c) }'; then
        echo "measure-dos.sh: impossible figures on the $1: between two CLOCKs $between ms, empty .COM $empty, cube $cube, 48,000 bytes $big"
        exit 1
    fi
    awk -v cpu="$1" -v c="$2" -v r="$runs" -v e="$empty" -v k="$cube" -v b="$big" 'BEGIN {
        printf "DOS run, %s at %d cycles/ms: 48,000 bytes %.0f ms, sample cube %.1f ms, empty .COM %.2f ms (DOSBox-X, emulated time, median of %d runs)\n", cpu, c, b, k, e, r
    }'
    row+=$(awk -v cpu="$1" -v c="$2" -v k="$cube" -v b="$big" 'BEGIN {
        printf "%s%.0f and %.1f ms on a%s %s at %d cycles/ms", cpu == "8086" ? "" : ", ", b, k, cpu == "8086" ? "n" : "", cpu, c
    }')
done
echo
echo "The row of doc/speed.md's table:"
echo "| MS-DOS, a whole run in DOSBox-X at fixed cycles, by the emulated clock (\`bench/measure-dos.sh\`): on 48,000 bytes, and on the sample cube | $row | at most 450 and 60 ms on the 8086, 30 and 10 ms on the 386 |"
