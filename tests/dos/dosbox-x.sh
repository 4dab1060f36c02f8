#!/usr/bin/env bash
# Runs FCW.COM in DOSBox-X on the machines its users had: every case of cases.sh on a NEC
# PC-98 with a 386, and the processor check on an IBM PC and a PC-98 with an 8086 and
# with a 286. DOSBox-X is the npm package emulators (pinned in package-lock.json, test
# only), run headless by Node.js; it is installed under NPM_DIR when missing.
# usage: dosbox-x.sh FCW.COM NPM_DIR HOOK.COM
set -u
com=$(realpath "$1")
mkdir -p "$2"
npm_dir=$(realpath "$2")
hook_com=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$here/cases.sh"

emulators=$npm_dir/node_modules/emulators
if [ ! -e "$emulators/package.json" ]; then
    mkdir -p "$npm_dir"
    cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
    # npm ci takes exactly what the lock file names, and checks its integrity hash.
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund) >"$work/npm.log" 2>&1 ||
        { cat "$work/npm.log"; echo "DOSBox-X: npm ci failed"; exit 1; }
fi

# emulate LABEL MACHINE CPU PREPARE [SECONDS]: in a new folder made by PREPARE, runs
# RUN.BAT (for at most SECONDS, 120 unless given), and stays in that folder. The emulator
# used to fail a run now and then, the more often the busier the machine (dosbox-x.js
# says why, and skips what caused it): its redirection's file missing, or "RuntimeError:
# null function" in its log. Should that come back, such a run, and only such a one, is
# made again from the start, at most five times, a little later each time.
emulate() {
    local label=$1 machine=$2 cpu=$3 prepare=$4 seconds=${5:-120} try status dir
    for try in 1 2 3 4 5; do
        dir="$work/$machine-$cpu-$try"
        mkdir "$dir" && cd "$dir" || exit 1
        cp "$com" FCW.COM
        "$prepare"
        FCW_DOSBOX_SECONDS=$seconds timeout $((seconds + 60)) \
            node "$here/dosbox-x.js" "$emulators" "$machine" "$cpu" . >emulator.log 2>&1
        status=$?
        if ! grep -a -q 'RuntimeError: null function' emulator.log && { [ $status != 0 ] || [ -e ALL.OUT ]; }; then
            break
        fi
        echo "$label: the emulator failed on try $try"
        sleep "$try"
    done
    check "$label: DOSBox-X ran the batch to its end" is "$status" 0
}

emulate "PC-98 386" pc98 386 dos_prepare
dos_check "PC-98 386"

# An 8086 (or V30) and a 286: the banner, message 12, status 1, and the file untouched.
one_car() {
    sample >CAR.3D
    cp CAR.3D CAR.ORG
    printf '%s\r\n' "@ECHO OFF" "ECHO @@CASE CPU" "FCW CAR" "IF ERRORLEVEL 1 ECHO @@STATUS 1" \
        "IF NOT ERRORLEVEL 1 ECHO @@STATUS 0" >CASES.BAT
    printf '%s\r\n' "@ECHO OFF" "COMMAND /C CASES.BAT > ALL.OUT" "ECHO done> DONE.TXT" >RUN.BAT
}
for machine in ibm pc98; do
    for cpu in 8086 286; do
        label="$machine $cpu"
        emulate "$label" "$machine" "$cpu" one_car 30
        dos_split
        expect_output want "$M1" "" "$M12" ""
        check "$label: the banner and message 12" same CPU.OUT want
        check "$label: status 1" is "$(tr -d ' \r\n' <CPU.ST 2>/dev/null)" 1
        check "$label: the file untouched" same CAR.3D CAR.ORG
    done
done

summary "DOSBox-X"
