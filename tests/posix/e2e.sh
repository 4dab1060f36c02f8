#!/usr/bin/env bash
# Runs the built fcw on real files in a temporary folder: the cases of tests/cases.txt,
# then those that only POSIX can show.
# usage: e2e.sh FCW ENCODING SWAP_NAMES valgrind|sanitized|static   (ENCODING: utf-8 or
#        shift_jis; valgrind: the binary is run under it once; sanitized: the binary has
#        a sanitizer's runtime, which valgrind cannot run and which cannot run without /proc;
#        static: the static build, whose allocations valgrind cannot count (a static
#        binary has no malloc it can replace): static.sh shows it asks for no memory)
set -u
fcw=$(realpath "$1")
encoding=${2:-utf-8}
swap_names=$(realpath "$3")
build_kind=${4:-valgrind}
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch

# What this platform has, of the tags of cases.txt.
runner_tags="case dir fifo device symlink perm lock second emptyarg lfn dotend longname ctlnames bytes
             screen redirected mtime"
[ "$encoding" = utf-8 ] && runner_tags+=" utf-8"
screen_crlf=no # the terminal's CR LF is taken out

# run_case ARGS...: fcw run with ARGS, its output in out and its status in status; for a
# case on a screen, on a terminal, which script(1) gives it (it runs the command with
# $SHELL, which must be bash for printf %q's $'...' quoting).
run_case() {
    if [[ " $c_tags " == *" screen "* ]]; then
        SHELL=$BASH timeout 60 script -eqc "$(printf '%q ' "$fcw" "$@")" /dev/null </dev/null >tty.out 2>&1
        status=$?
        tr -d '\r' <tty.out >out
    else
        timeout 60 "$fcw" "$@" >out
        status=$?
    fi
}
# Another program holds the file with flock (for longer than a run may take: a run that
# waited for the lock would time out). The holder is one process, which exec leaves the lock.
holders=()
hold_file() {
    { flock -x 9 && exec sleep 120; } 9<"$1" &
    holders+=($!)
    for _ in $(seq 100); do flock -n "$1" true || break; sleep 0.02; done
}
release_files() {
    [ ${#holders[@]} = 0 ] && return
    kill "${holders[@]}" 2>/dev/null
    wait "${holders[@]}" 2>/dev/null
    holders=()
}
run_cases

# The cases that only POSIX can show. run ARGS...: fcw's output in out, its status in status.
run() {
    "$fcw" "$@" >out
    status=$?
}

# Root may write any file; as nobody the system itself refuses one without write permission.
if [ "$(id -u)" = 0 ]; then
    cp sample.bin RO.3d
    chmod 444 RO.3d
    timeout 10 setpriv --reuid=nobody --regid=nogroup --clear-groups "$fcw" RO >out
    status=$?
    expect_output want "$M1" "" "$M3" RO.3d
    check "RO-nobody: M3" same out want
    check "RO-nobody: status 1 (and no hang)" is "$status" 1
    check "RO-nobody: untouched" same RO.3d sample.bin
fi

# A FIFO is refused by its name, never opened: a writer waiting on it is not let go.
rm -f FIFO.3d
mkfifo FIFO.3d
printf 'data' >FIFO.3d &
writer=$!
run FIFO
sleep 0.2
check "FIFO with a waiting writer: M3" is "$status" 1
check "FIFO with a waiting writer: the writer still waits" kill -0 "$writer"
check "FIFO with a waiting writer: its data is all there" is "$(timeout 5 cat FIFO.3d)" data
wait "$writer"

# The kernel's own files are regular files, but writing one back acts on the system:
# refused before anything is read (a full stop in the name keeps ".3d" off).
run /proc/self/./comm
expect_output want "$M1" "" "$M3" /proc/self/./comm
check "a file of /proc: M3" same out want
check "a file of /proc: status 1" is "$status" 1
# And of /sys: a setting that root may write, refused all the same (should it ever be
# written, it is written with the value it holds).
for setting in /sys/kernel/mm/ksm/run /sys/kernel/mm/transparent_hugepage/khugepaged/defrag \
               /sys/module/printk/parameters/time; do
    [ -f "$setting" ] && [ -w "$setting" ] || continue
    name=${setting%/*}/./${setting##*/}
    before=$(cat "$setting")
    run "$name"
    expect_output want "$M1" "" "$M3" "$name"
    check "a file of /sys: M3" same out want
    check "a file of /sys: status 1" is "$status" 1
    check "a file of /sys: as it was" is "$(cat "$setting")" "$before"
    break
done

# Standard output is the model itself: nothing is written into it; the banner and M3 go to
# standard error (and nowhere when that is the model too).
for redirect in '1<>' '>>'; do
    cp sample.bin SELF.3d
    eval "\"\$fcw\" SELF $redirect SELF.3d 2>err"
    status=$?
    expect_output want "$M1" "" "$M3" SELF.3d
    check "standard output $redirect the model: banner and M3 on standard error" same err want
    check "standard output $redirect the model: status 1" is "$status" 1
    check "standard output $redirect the model: the file untouched" same SELF.3d sample.bin
done
cp sample.bin SELF.3d
"$fcw" SELF >>SELF.3d 2>&1
status=$?
check "standard output and error the model: status 1" is "$status" 1
check "standard output and error the model: the file untouched" same SELF.3d sample.bin

# Another program holds a lease on the file: the open does not wait for it to be broken.
if [ "$(id -u)" = 0 ]; then
    cp sample.bin LEASED.3d
    rm -f leased
    # The holder ignores the notice to break its lease, which then lasts 45 seconds.
    perl -e 'use Fcntl; $SIG{IO} = "IGNORE"; open(my $f, "<", "LEASED.3d") or die;
             fcntl($f, 1024, F_RDLCK) or die "F_SETLEASE: $!"; open(my $m, ">", "leased"); close $m; sleep 10' &
    holder=$!
    for _ in $(seq 100); do [ -e leased ] && break; sleep 0.02; done
    timeout 3 "$fcw" LEASED >out
    status=$?
    expect_output want "$M1" "" "$M3" LEASED.3d
    check "a lease held by another program: M3 at once" same out want
    check "a lease held by another program: untouched" same LEASED.3d sample.bin
    kill "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
fi

# With standard output closed the file is still handled, and the status says how; with
# all three standard streams closed the file's descriptor is moved above them, or the
# messages would go into the model.
for closed in '>&-' '<&- >&- 2>&-'; do
    cp sample.bin CAR.3d
    eval "\"\$fcw\" CAR $closed"
    status=$?
    check "closed $closed: status 0" is "$status" 0
    check "closed $closed: turned over" same CAR.3d turned.bin
done

# Without /proc (a chroot, a container; here a mount namespace where it is hidden, as
# root) the file looked at through O_PATH is opened again by the kernel's handle of it,
# which needs root's privilege; a user without it opens the name once more, and closes
# at once whatever that is if it is not the file looked at.
without_proc=(unshare -m bash -c 'mount -t tmpfs none /proc && exec "$@"' _)
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null && [ "$build_kind" != sanitized ]; then
    for who in root user; do
        as_user=()
        [ "$who" = user ] && as_user=("${as_nobody[@]}")
        cp sample.bin CAR.3d
        chmod 666 CAR.3d
        mkfifo -m 666 NOPROC.3d
        "${without_proc[@]}" "${as_user[@]}" "$fcw" CAR >out && ! "${without_proc[@]}" "${as_user[@]}" "$fcw" NOPROC >>out
        status=$?
        expect_output want "$M1" "" "$M4" CAR.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" "" "$M1" "" "$M3" NOPROC.3d
        check "without /proc ($who): a model turned over, a FIFO refused" same out want
        check "without /proc ($who): status" is "$status" 0
        check "without /proc ($who): turned over" same CAR.3d turned.bin
        rm -f NOPROC.3d
    done
fi

# The name swapped for a FIFO between the look and the open, over and over: RUNS runs of
# the command after fcw ($1 $2 ...), each with a writer waiting on the FIFO; prints how
# many runs let a writer go, and how many read the FIFO (the model is sound: only what
# the FIFO holds is corrupt, and a run may wait on it for more).
fifo_race() {
    local runs=$1 let_go=0 read_it=0 writer swapper out
    shift
    rm -f RACE.3d RACE.fifo FIFO.keep
    mkfifo -m 666 RACE.fifo
    ln RACE.fifo FIFO.keep # the FIFO by a name that is not swapped
    cp sample.bin RACE.3d
    chmod 666 RACE.3d
    printf 'data' >FIFO.keep &
    writer=$!
    rm -f swapping
    "$swap_names" RACE.3d RACE.fifo swapping &
    swapper=$!
    for _ in $(seq 100); do [ -e swapping ] && break; sleep 0.01; done
    for _ in $(seq "$runs"); do
        # A run that reads the FIFO may wait on it for good (it holds a writer's end too).
        out=$(timeout 10 "$@" "$fcw" RACE.3d 2>/dev/null)
        if [ $? = 124 ] || [[ $out == *"$M6"* ]]; then
            read_it=$((read_it + 1))
        fi
        if ! kill -0 "$writer" 2>/dev/null; then
            let_go=$((let_go + 1))
            wait "$writer" 2>/dev/null
            printf 'data' >FIFO.keep &
            writer=$!
        fi
    done
    # The writer is a subshell of this script: a TERM that comes before it has set its
    # signals up is only noted, and it goes on waiting in the FIFO's open. KILL ends it.
    kill "$swapper" 2>/dev/null
    kill -KILL "$writer" 2>/dev/null
    wait "$swapper" "$writer" 2>/dev/null
    rm -f RACE.3d RACE.fifo FIFO.keep
    echo "$let_go $read_it"
}
# With /proc the name is opened with O_PATH, which acts on nothing, and only a regular
# file is opened again (through /proc/self/fd): no run lets the writer go.
read -r let_go read_it < <(fifo_race 2000)
check "name swapped with a FIFO, 2,000 runs: no writer let go ($let_go), none read it ($read_it)" is "$let_go $read_it" "0 0"
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null && [ "$build_kind" != sanitized ]; then
    read -r let_go read_it < <(fifo_race 1000 "${without_proc[@]}")
    check "name swapped with a FIFO without /proc, as root, 1,000 runs: no writer let go ($let_go), none read it ($read_it)" \
        is "$let_go $read_it" "0 0"
    # As a user, without /proc, the name is opened a second time: a FIFO swapped in
    # between the look and that open is opened, and closed at once, unread. The README
    # says so; here is how often it happens (the window is a few system calls wide).
    read -r let_go read_it < <(fifo_race 1000 "${without_proc[@]}" "${as_nobody[@]}")
    echo "name swapped with a FIFO without /proc, as a user: $let_go of 1,000 runs let the writer go"
    check "name swapped with a FIFO without /proc, as a user, 1,000 runs: none read it ($read_it)" is "$read_it" 0
fi

# Standard output is compared with the file opened, not with what its name names when it
# is asked: with the model's name swapped over and over with another file's while
# standard output is the model (1<>), a run either refuses the file (standard output was
# the file it opened) or turns it over and writes its messages into the other file; it
# never writes a message into the file it opened. 1,000 runs.
cp sample.bin SWAP.3d
cp sample.bin OTHER.3d
rm -f swapping
"$swap_names" SWAP.3d OTHER.3d swapping &
swapper=$!
for _ in $(seq 100); do [ -e swapping ] && break; sleep 0.01; done
expect_output refused "$M1" "" "$M3" SWAP.3d
mixed=0
for _ in $(seq 1000); do
    "$fcw" SWAP.3d 1<>SWAP.3d 2>err
    status=$?
    kill -STOP "$swapper"
    # Stopped, not only told to stop: a swap under way would change the names yet.
    state=R
    while [ "$state" != T ] && read -r _ _ state _ <"/proc/$swapper/stat"; do :; done
    if [ "$status" = 1 ]; then
        same err refused && same SWAP.3d sample.bin && same OTHER.3d sample.bin
    else
        [ "$status" = 0 ] && { same SWAP.3d turned.bin && ! same OTHER.3d sample.bin ||
            same OTHER.3d turned.bin && ! same SWAP.3d sample.bin; }
    fi || mixed=$((mixed + 1))
    cp sample.bin SWAP.3d
    cp sample.bin OTHER.3d
    kill -CONT "$swapper"
done
check "standard output the model, its name swapped: the names were swapped throughout" kill -0 "$swapper"
kill "$swapper"
wait "$swapper" 2>/dev/null
check "standard output the model, its name swapped, 1,000 runs: never a message in the file opened ($mixed)" \
    is "$mixed" 0
rm -f SWAP.3d OTHER.3d

# A normal run allocates nothing and does nothing valgrind objects to.
if [ "$build_kind" = valgrind ]; then
    cp sample.bin CAR.3d
    valgrind --error-exitcode=99 "$fcw" CAR >out 2>valgrind.log
    status=$?
    check "valgrind: no error" is "$status" 0
    check "valgrind: 0 allocs" grep -q 'total heap usage: 0 allocs' valgrind.log
    check "valgrind: turned over" same CAR.3d turned.bin
fi

summary "end-to-end ($encoding)"
