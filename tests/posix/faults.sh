#!/usr/bin/env bash
# Runs the built fcw under the fault shim (fault_shim.cpp, loaded with LD_PRELOAD) on the
# fault cases of tests/faults.txt that the shim can make: the write-back failing part way,
# failed flushes, closes and reads, interrupted and short calls, signals during a slow
# write-back, two runs at once; then a standard output whose reader is gone.
# usage: faults.sh FCW SHIM ENCODING
set -u
fcw=$(realpath "$1")
shim=$(realpath "$2")
encoding=${3:-utf-8}
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch
preload_copy "$shim" || exit 1
shim=$preloaded
runner_tags="lock readback"

# The injector: its section of faults.txt, and the command that runs another under one
# of its plans. Another injector (strace -e inject=..., say) is another section there and
# another under_plan here.
injector=shim
# under_plan PLAN NAME: into the array under, the command that runs the one after it with
# the faults of PLAN on the model NAME (it becomes that command, keeping its process).
under_plan() {
    under=(env "FCW_FAULTS=path=$2 $1" "LD_PRELOAD=$shim")
}

# interrupted SIGNAL: the case's run, and SIGNAL once its write-back has started (the
# shim makes the file named by mark= then); the status is the signal's.
interrupted() {
    local runner
    rm -f started
    # perl gives the signals back their default action, which a shell takes from a job
    # in the background, and becomes fcw.
    under_plan "$plan mark=$PWD/started" "$model_name"
    "${under[@]}" perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP QUIT); exec @ARGV' "$fcw" "$model_name" >out &
    runner=$!
    for _ in $(seq 250); do [ -e started ] && break; sleep 0.02; done
    kill -"$1" "$runner"
    { wait "$runner"; } 2>/dev/null
    status=$?
    check_case "$c_id" out "$status" $((128 + $(kill -l "$1")))
}

# concurrent: two runs at once on one file, 300 times: one of them is kept out (message
# 3) and the other runs as the case says, or they ran one after the other (both as the
# case says, and the file as it was). Never a mixed file or a lost turn.
concurrent() {
    local mixed=0 a b first
    expect_messages want.out "$c_messages" "$model_name"
    expect_output kept.out "$M1" "" "$M3" "$model_name"
    under_plan "$plan" "$model_name"
    for _ in $(seq 300); do
        cp "$fixtures/$c_model" "$model_name"
        "${under[@]}" "$fcw" "$model_name" >a.out &
        first=$!
        "${under[@]}" "$fcw" "$model_name" >b.out
        b=$?
        wait "$first"
        a=$?
        case $a$b in
        00) holds "$model_name" "$c_model" && same a.out want.out && same b.out want.out ;;
        01) holds "$model_name" "$c_after" && same a.out want.out && same b.out kept.out ;;
        10) holds "$model_name" "$c_after" && same b.out want.out && same a.out kept.out ;;
        *) false ;;
        esac || mixed=$((mixed + 1))
    done
    check "$c_id: two runs at once, 300 times: never a mixed file or a lost turn ($mixed)" is "$mixed" 0
}

ulimit -c 0 # no core file from SIGQUIT
load_table "$tests_dir/faults.txt"
for row in "${rows[@]}"; do
    fault_fields "$row"
    runner_has "$c_tags" && fault_plan "$injector" || continue
    mkdir -p "$work/cases/$c_id" && cd "$work/cases/$c_id" || exit 1
    model_name=$c_id.3d
    cp "$fixtures/$c_model" "$model_name"
    case $c_faults in
    interrupt:*) interrupted "${c_faults#interrupt:}" ;;
    concurrent) concurrent ;;
    *)
        under_plan "$plan" "$model_name"
        timeout 60 "${under[@]}" "$fcw" "$model_name" >out
        status=$?
        check_case "$c_id" out "$status"
        ;;
    esac
    cd "$work" || exit 1
done

# Standard output is a pipe whose reader is gone before the run starts.
cp sample.bin CAR.3d
perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die; exec @ARGV' "$fcw" CAR
status=$?
check "reader of the pipe gone: status 0" is "$status" 0
check "reader of the pipe gone: turned over" same CAR.3d turned.bin

summary "faults ($encoding)"
