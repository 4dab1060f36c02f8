#!/usr/bin/env bash
# Runs FCW.COM in DOSBox-X on the machines its users had: every case of cases.sh on an
# IBM PC and on a NEC PC-98, each with an 8086, a 286 and a 386. DOSBox-X is the npm
# package emulators (pinned in package-lock.json, test only), run headless by Node.js;
# it is installed under NPM_DIR when missing.
# usage: dosbox-x.sh FCW.COM NPM_DIR HOOK.COM LOW.COM FCW.COM.map
set -u
com=$(realpath "$1")
mkdir -p "$2"
npm_dir=$(realpath "$2")
hook_com=$(realpath "$3")
low_com=$(realpath "$4")
com_map=$(realpath "$5")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$here/cases.sh"
enter_scratch

emulators=$npm_dir/node_modules/emulators
if [ ! -e "$emulators/package.json" ]; then
    mkdir -p "$npm_dir"
    cp "$here/package.json" "$here/package-lock.json" "$npm_dir/"
    # npm ci takes exactly what the lock file names, and checks its integrity hash.
    (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund) >"$work/npm.log" 2>&1 ||
        { cat "$work/npm.log"; echo "DOSBox-X: npm ci failed"; exit 1; }
fi

# emulate MACHINE CPU: in a new folder made by dos_prepare, runs RUN.BAT, and writes that
# folder's name and the emulator's status to MACHINE-CPU.run. The emulator used to fail a
# run now and then, the more often the busier the machine (dosbox-x.js says why, and
# skips what caused it): its redirection's file missing, or "RuntimeError: null function"
# in its log. Should that come back, such a run, and only such a one, is made again from
# the start, at most five times, a little later each time.
emulate() {
    local machine=$1 cpu=$2 try status dir
    for try in 1 2 3 4 5; do
        dir="$work/$machine-$cpu-$try"
        mkdir "$dir" && cd "$dir" || exit 1
        cp "$com" FCW.COM
        dos_prepare
        FCW_DOSBOX_SECONDS=240 timeout 300 node "$here/dosbox-x.js" "$emulators" "$machine" "$cpu" . >emulator.log 2>&1
        status=$?
        if ! grep -a -q 'RuntimeError: null function' emulator.log && { [ $status != 0 ] || [ -e ALL.OUT ]; }; then
            break
        fi
        echo "$machine $cpu: the emulator failed on try $try"
        sleep "$try"
    done
    echo "$dir $status" >"$work/$machine-$cpu.run"
}

# As many at once as there are processors: on a small machine six at once starve each
# other, and the emulator fails more runs than its retries cover.
machines=(ibm-8086 ibm-286 ibm-386 pc98-8086 pc98-286 pc98-386)
at_once=$(nproc 2>/dev/null || echo 2)
for m in "${machines[@]}"; do
    while [ "$(jobs -r -p | wc -l)" -ge "$at_once" ]; do
        wait -n
    done
    emulate "${m%-*}" "${m#*-}" &
done
wait
for m in "${machines[@]}"; do
    read -r dir status <"$work/$m.run"
    check "$m: DOSBox-X ran the batch to its end" is "$status" 0
    [ "$status" = 0 ] || tail -n 5 "$dir/emulator.log" | sed 's/^/    /'
    cd "$dir" || exit 1
    dos_check "$m"
done

summary "DOSBox-X"
