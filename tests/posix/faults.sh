#!/usr/bin/env bash
# Runs the built fcw on the fault cases of tests/faults.txt that its injector can make:
# the fault shim (fault_shim.cpp, loaded with LD_PRELOAD) for a dynamically linked fcw,
# strace for the static build, which no preloaded library reaches. The write-back
# failing part way, failed flushes, closes and reads, interrupted and short calls,
# signals during the write-back, two runs at once; then a standard output whose reader is
# gone.
# usage: faults.sh FCW SHIM|strace ENCODING   (SHIM: the shim's library)
set -u
fcw=$(realpath "$1")
injector=shim
if [ "$2" = strace ]; then
    injector=strace
else
    shim=$(realpath "$2")
fi
encoding=${3:-utf-8}
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch
if [ "$injector" = shim ]; then
    preload_copy "$shim" || exit 1
    shim=$preloaded
    chmod 755 "${shim%/*}" # for the runs as another user
fi
runner_tags="lock readback"

# The injector: its section of faults.txt (injector), the command that runs another
# under one of its plans (under_plan), and what shows that a run met its faults
# (delivered).
# under_plan PLAN NAME: into the array under, the command that runs the one after it with
# the faults of PLAN on the model NAME (it becomes that command, keeping its process).
# strace touches only the calls on the model's path (-P, the name resolved as a
# descriptor's is), and writes each process's trace to trace.PID.
under_plan() {
    local expression
    if [ "$injector" = shim ]; then
        under=(env "FCW_FAULTS=path=$2 $1" "LD_PRELOAD=$shim")
    else
        rm -f trace.*
        under=(strace -ff -qq -o "$PWD/trace" -P "$(pwd -P)/$2")
        for expression in $1; do
            under+=(-e "$expression")
        done
    fi
}
# delivered: the trace of the case's run shows its faults made (a call failed, answered,
# delayed or a signal sent), so that a case whose faults change nothing it prints (EINTR,
# a missing lock) cannot pass with no fault made. The shim keeps no record.
delivered() {
    [ "$injector" = shim ] && return 0
    check "$c_id: strace made the faults ($plan)" grep -q -E '\((INJECTED|DELAYED)\)$|^--- SIG' trace.*
}

# interrupted SIGNAL: the case's run, and SIGNAL once its write-back has started; the
# status is the signal's. The shim makes the file named by mark= then, and the signal is
# sent from here; strace sends it itself, as the plan says.
interrupted() {
    local runner plan_now=$plan number=$1
    [[ $1 =~ ^[0-9]+$ ]] || number=$(kill -l "$1")
    rm -f started
    [ "$injector" = shim ] && plan_now="$plan mark=$PWD/started"
    # perl gives the signals back their default action, which a shell takes from a job
    # in the background, and becomes fcw.
    under_plan "$plan_now" "$model_name"
    "${under[@]}" perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP QUIT); exec @ARGV' "$fcw" "$model_name" >out &
    runner=$!
    if [ "$injector" = shim ]; then
        for _ in $(seq 250); do [ -e started ] && break; sleep 0.02; done
        kill -"$1" "$runner"
    fi
    { wait "$runner"; } 2>/dev/null
    status=$?
    if [ "$c_status" = signal ]; then
        check_case "$c_id" out "$status" $((128 + number))
    else
        check_case "$c_id" out "$status"
    fi
}

# stuck: the case's run with standard output a pipe that nobody reads, which takes the
# messages before message 8 and no more (tests/posix/stuck_output.pl); SIGTERM comes once
# the run waits on it, and must end it at once, the file whole.
# With interrupt:TERM too, SIGTERM also comes during the write-back, and waits: the
# second, while message 8 waits, must still end the run at once (strace sends the first
# itself, at the first write; the shim marks the write-back's start for the helper).
stuck() {
    local room early=() plan_now=$plan
    want_output want.out
    room=$(stat -c %s want.out)
    if [[ " $c_faults " == *" interrupt:TERM "* ]] && [ "$injector" = shim ]; then
        rm -f started
        plan_now="$plan mark=$PWD/started"
        early=(--early "$PWD/started")
    fi
    under_plan "$plan_now" "$model_name"
    timeout 60 perl "$tests_dir/posix/stuck_output.pl" "${early[@]}" "$room" out "${under[@]}" "$fcw" "$model_name"
    status=$?
    check_case "$c_id" out "$status" $((128 + $(kill -l TERM)))
}

# concurrent: two runs at once on one file, 300 times: one of them is kept out (message
# 3) and the other runs as the case says, or they ran one after the other (both as the
# case says, and the file as it was). Never a mixed file or a lost turn.
concurrent() {
    local mixed=0 a b first
    want_output want.out
    expect_output kept.out "$M1" "" "$M3" "$model_name"
    under_plan "$plan" "$model_name"
    for _ in $(seq 300); do
        rm -f trace.*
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
load_table "faults:$injector"
while next_case; do
    mkdir -p "$work/cases/$c_id" && cd "$work/cases/$c_id" || exit 1
    cp "$fixtures/$c_model" "$model_name"
    case " $c_faults " in
    *" stdout-stuck "*) stuck ;;
    *" interrupt:"*) interrupted "${c_faults#interrupt:}" ;;
    *" concurrent "*) concurrent ;;
    *)
        under_plan "$plan" "$model_name"
        timeout 60 "${under[@]}" "$fcw" "$model_name" >out
        status=$?
        check_case "$c_id" out "$status"
        ;;
    esac
    delivered
    cd "$work" || exit 1
done

# Without /proc (a chroot, a container; here a mount namespace where it is hidden) the
# write-back is read again through a handle of its own all the same: by the kernel's
# handle of the file as root, by its name (shown to be the file) as a user without that
# privilege. Never through the handle that wrote, which shows what it wrote.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    for who in root user; do
        as_user=()
        [ "$who" = user ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        rewind_table
        while next_case; do
            [[ " $c_tags " == *" readback "* ]] || continue
            mkdir -p "$work/noproc-$who/$c_id" && cd "$work/noproc-$who/$c_id" || exit 1
            chmod 777 .
            cp "$fixtures/$c_model" "$model_name"
            chmod 666 "$model_name"
            under_plan "$plan" "$model_name"
            # strace looks at /proc itself, so it stays outside.
            timeout 60 "${under[@]}" unshare -m bash -c 'mount -t tmpfs none /proc && exec "$@"' _ \
                "${as_user[@]}" "$fcw" "$model_name" >out
            status=$?
            check_case "$c_id without /proc ($who)" out "$status"
            delivered
            cd "$work" || exit 1
        done
    done
fi

# Standard output is a pipe whose reader is gone before the run starts.
cp sample.bin CAR.3d
perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die; exec @ARGV' "$fcw" CAR
status=$?
check "reader of the pipe gone: status 0" is "$status" 0
check "reader of the pipe gone: turned over" same CAR.3d turned.bin

summary "faults ($injector, $encoding)"
