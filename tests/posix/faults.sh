#!/usr/bin/env bash
# Runs the built fcw under the fault shim: the write-back failing part way, failed
# flushes and closes, interrupted and short calls, signals during a slow write-back, two
# runs at once, and a standard output whose reader is gone.
# usage: faults.sh FCW SHIM ENCODING
set -u
fcw=$(realpath "$1")
shim=$(realpath "$2")
encoding=${3:-utf-8}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/lib.sh"
enter_scratch
repeat sample.bin 800 >big.bin   # 48,000 bytes: 4,000 records
repeat turned.bin 800 >big.turned

# faulty PLAN ARGS...: runs fcw under the shim with PLAN, output in out, status in status.
faulty() {
    local plan=$1; shift
    FCW_FAULTS=$plan LD_PRELOAD=$shim "$fcw" "$@" >out
    status=$?
}

normal_run() { # NAME BYTES POLYGONS: the messages of a whole, successful run
    expect_output want "$M1" "" "$M4" "$1" "$M5" "$2" "$M7" "$3" "$M8" "$2" "$M9" ""
}

# The write-back fails part way: the file is put back, byte for byte.
for c in "space=20030,ENOSPC ENOSPC" "space=20030,EIO EIO"; do
    set -- $c
    cp big.bin BIG.3d
    faulty "path=BIG.3d $1" BIG.3d
    expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 20030 "$M10" ""
    check "$2 after 20,030 bytes: M8 with what went out, then M10" same out want
    check "$2 after 20,030 bytes: status 1" is "$status" 1
    check "$2 after 20,030 bytes: the file is as it was" same BIG.3d big.bin
done

# A write that stores its first 20,030 bytes and still fails: it reported none written,
# so putting back only what was reported would leave them turned. All of it goes back.
cp big.bin BIG.3d
faulty "path=BIG.3d stores=20030,EIO" BIG.3d
expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 0 "$M10" ""
check "a write stores 20,030 bytes and fails: M8 with 0, then M10" same out want
check "a write stores 20,030 bytes and fails: status 1" is "$status" 1
check "a write stores 20,030 bytes and fails: the file is as it was" same BIG.3d big.bin

# Writes reported done and never stored: the file read again tells; it holds its
# original bytes, so M10 says so (whether or not putting back was stored either).
for drops in 1 2; do
    cp big.bin BIG.3d
    faulty "path=BIG.3d drop_writes=$drops" BIG.3d
    expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 48000 "$M10" ""
    check "$drops writes dropped: no success, M10" same out want
    check "$drops writes dropped: status 1" is "$status" 1
    check "$drops writes dropped: the file is as it was" same BIG.3d big.bin
done

# The medium fails for good: putting back fails too, and the messages say so.
cp big.bin BIG.3d
faulty "path=BIG.3d broken=20030,EIO" BIG.3d
expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 20030 "$M11" ""
check "device fails for good: M11" same out want
check "device fails for good: status 1" is "$status" 1
{ head -c 20030 big.turned; tail -c +20031 big.bin; } >big.half
check "device fails for good: no byte beyond the failure changed" same BIG.3d big.half

# A flush that fails: the file is put back; when the second flush fails too, M11.
for c in "1 M10 flush fails" "2 M11 flush fails twice"; do
    set -- $c
    fails=$1 message=${!2}; shift 2
    cp big.bin BIG.3d
    faulty "path=BIG.3d flush_fail=$fails" BIG.3d
    expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 48000 "$message" ""
    check "$*: message 8, then ${message%%.*}" same out want
    check "$*: status 1" is "$status" 1
    [ "$fails" = 1 ] && check "$*: the file is as it was" same BIG.3d big.bin
done

# A close that fails: success is not claimed.
cp sample.bin CAR.3d
faulty "path=CAR.3d close_fail" CAR
expect_output want "$M1" "" "$M4" CAR.3d "$M5" 60 "$M7" 2 "$M8" 60
check "close fails: no M9" same out want
check "close fails: status 1" is "$status" 1

# Interrupted calls are repeated; short reads and writes, on the file and on standard
# output, are continued; a read that delivers less than asked is not the end of the file.
for plan in eintr short=7 "short=5000 eintr" stdout_short=5 "stdout_short=1 eintr"; do
    for c in "sample.bin turned.bin 60 2" "big.bin big.turned 48000 1600"; do
        set -- $c
        cp "$1" F.3d
        faulty "path=F.3d $plan" F
        normal_run F.3d "$3" "$4"
        check "$plan, $1: messages whole" same out want
        check "$plan, $1: status 0" is "$status" 0
        check "$plan, $1: turned over" same F.3d "$2"
    done
done

# A request to stop during a slow write-back waits for the end of it, then ends the run
# as it would have: the file is whole and every message is out.
ulimit -c 0 # no core file from SIGQUIT
for sig in INT TERM HUP QUIT; do
    cp big.bin BIG.3d
    rm -f started
    # perl gives the signals back their default action, which a shell takes from a job
    # in the background, and becomes fcw.
    FCW_FAULTS="path=BIG.3d short=2000 slow=25 mark=started" LD_PRELOAD=$shim \
        perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP QUIT); exec @ARGV' "$fcw" BIG.3d >out &
    runner=$!
    for _ in $(seq 250); do [ -e started ] && break; sleep 0.02; done
    kill -"$sig" "$runner"
    { wait "$runner"; } 2>/dev/null
    status=$?
    normal_run BIG.3d 48000 1600
    check "SIG$sig during the write-back: every message" same out want
    check "SIG$sig during the write-back: the file is whole" same BIG.3d big.turned
    check "SIG$sig during the write-back: then the signal ends the run" is "$status" $((128 + $(kill -l "$sig")))
done

# Two runs at once on one file: one of them is kept out (message 3), or they ran one
# after the other. Either way the file is whole and the statuses tell what happened.
mixed=0
for i in $(seq 300); do
    cp big.bin PAIR.3d
    FCW_FAULTS="path=PAIR.3d short=6000 read_delay=1" LD_PRELOAD=$shim "$fcw" PAIR.3d >a.out &
    first=$!
    FCW_FAULTS="path=PAIR.3d short=6000 read_delay=1" LD_PRELOAD=$shim "$fcw" PAIR.3d >b.out
    b=$?
    wait "$first"
    a=$?
    if [ "$a$b" = 00 ]; then
        same PAIR.3d big.bin || mixed=$((mixed + 1))
    elif [ "$a$b" = 01 ] || [ "$a$b" = 10 ]; then
        same PAIR.3d big.turned || mixed=$((mixed + 1))
        expect_output want "$M1" "" "$M3" PAIR.3d
        { same a.out want || same b.out want; } || mixed=$((mixed + 1))
    else
        mixed=$((mixed + 1))
    fi
done
check "two runs at once, 300 times: never a mixed file or a lost turn ($mixed)" is "$mixed" 0

# Standard output is a pipe whose reader is gone before the run starts.
cp sample.bin CAR.3d
perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die; exec @ARGV' "$fcw" CAR
status=$?
check "reader of the pipe gone: status 0" is "$status" 0
check "reader of the pipe gone: turned over" same CAR.3d turned.bin

summary "faults ($encoding)"
