#!/usr/bin/env bash
# Runs the built fcw on real files in a temporary folder.
# usage: e2e.sh FCW ENCODING SWAP_NAMES valgrind|sanitized   (ENCODING: utf-8 or
#        shift_jis; valgrind: the binary is run under it once; sanitized: the binary has
#        a sanitizer's runtime, which valgrind cannot run and which cannot run without /proc)
set -u
fcw=$(realpath "$1")
encoding=${2:-utf-8}
swap_names=$(realpath "$3")
build_kind=${4:-valgrind}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/lib.sh"
enter_scratch

# run ARGS...: runs fcw, leaving its output in out and its status in status.
run() {
    "$fcw" "$@" >out
    status=$?
}

normal_run() { # the messages of a whole run over the sample, with NAME
    expect_output want "$M1" "" "$M4" "$1" "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
}

# No argument.
run
expect_output want "$M1" "" "$M2" ""
check "no argument: banner and usage" same out want
check "no argument: status 1" is "$status" 1

# A sound file, named without its extension; a second argument is ignored.
cp sample.bin CAR.3d
run CAR OTHER
normal_run CAR.3d
check "sound file: messages" same out want
check "sound file: status 0" is "$status" 0
check "sound file: turned over" same CAR.3d turned.bin
run CAR
check "second run gives back the bytes" same CAR.3d sample.bin

# Names that are used as given.
mkdir -p MODELS.V2 models
for name in CAR.3D CAR.DAT CAR. ./PLAIN MODELS.V2/CAR models/car.3d; do
    cp sample.bin CAR.3d
    cp sample.bin "$name"
    run "$name"
    normal_run "$name"
    check "name $name: messages" same out want
    check "name $name: that file turned over" same "$name" turned.bin
    check "name $name: CAR.3d untouched" same CAR.3d sample.bin
    rm -f "$name"
done

# A missing file is named with the extension the tool added.
rm -f CAR.3d
run CAR
expect_output want "$M1" "" "$M3" CAR.3d
check "missing file: M3 with CAR.3d" same out want
check "missing file: status 1" is "$status" 1
check "missing file: nothing created" is "$(ls CAR* 2>/dev/null)" ""

# Files copied from DOS disks are named in capitals: when the ".3d" that was appended
# finds nothing, ".3D" is tried. A name typed with its extension is taken as typed.
cp sample.bin TRUCK.3D
run TRUCK
normal_run TRUCK.3D
check "only TRUCK.3D: fcw TRUCK opens it" same out want
check "only TRUCK.3D: turned over" same TRUCK.3D turned.bin
cp sample.bin TRUCK.3D
run TRUCK.3d
expect_output want "$M1" "" "$M3" TRUCK.3d
check "only TRUCK.3D: fcw TRUCK.3d is taken as typed" same out want
cp sample.bin TRUCK.3d
run TRUCK
normal_run TRUCK.3d
check "TRUCK.3d and TRUCK.3D: the lower-case one is taken" same out want
check "TRUCK.3d and TRUCK.3D: TRUCK.3D untouched" same TRUCK.3D sample.bin
rm -f TRUCK.3d TRUCK.3D
run TRUCK
expect_output want "$M1" "" "$M3" TRUCK.3d
check "no TRUCK file: M3 names TRUCK.3d" same out want
mkdir DIRONLY.3d
cp sample.bin DIRONLY.3D
run DIRONLY
expect_output want "$M1" "" "$M3" DIRONLY.3d
check "DIRONLY.3d is a folder: refused, not passed over for DIRONLY.3D" same out want
check "DIRONLY.3d is a folder: DIRONLY.3D untouched" same DIRONLY.3D sample.bin

# A name's control bytes could act on a terminal: there they are shown as '?'. In a file
# or pipe the name is kept byte for byte. script(1) runs the command with $SHELL, which
# must be bash for printf %q's $'...' quoting.
evil=$'evil\e[2J\nfake'
cp sample.bin "$evil.3d"
SHELL=$BASH script -qc "$(printf '%q ' "$fcw" "$evil")" /dev/null </dev/null >tty.out 2>&1
tr -d '\r' <tty.out >tty.lf
normal_run 'evil?[2J?fake.3d'
check "control bytes in a name, on a terminal: shown as ?" same tty.lf want
cp sample.bin "$evil.3d"
run "$evil"
normal_run "$evil.3d"
check "control bytes in a name, redirected: byte for byte" same out want
rm -f "$evil.3d"
# In UTF-8 the C1 controls (CSI U+009B, OSC U+009D), a byte 0x9B that is no character, and
# the right-to-left override (which shows invoice<RLO>d3.exe as invoiceexe.3d) are masked
# too. The Shift_JIS build keeps 0x80-0x9F, its lead bytes (a unit test shows it).
if [ "$encoding" = utf-8 ]; then
    for c in $'csi\u009b2J.3d csi?2J.3d' $'osc\u009d0;x.3d osc?0;x.3d' $'lone\x9bbyte.3d lone?byte.3d' \
             $'invoice\u202ed3.exe invoice?d3.exe'; do
        name=${c% *} shown=${c#* }
        cp sample.bin "$name"
        SHELL=$BASH script -qc "$(printf '%q ' "$fcw" "$name")" /dev/null </dev/null >tty.out 2>&1
        tr -d '\r' <tty.out >tty.lf
        normal_run "$shown"
        check "$shown on a terminal: masked" same tty.lf want
        rm -f "$name"
    done
fi

# The empty argument resolves to .3d.
cp sample.bin .3d
run ""
normal_run .3d
check "empty argument opens .3d" same out want
check "empty argument: .3d turned over" same .3d turned.bin

empty_file_case

# 1 to 11 bytes: no record, but the bytes are still written back.
for size in 1 11; do
    head -c "$size" /dev/urandom >SHORT.3d
    cp SHORT.3d short.before
    touch -d "$old_time" SHORT.3d
    run SHORT
    expect_output want "$M1" "" "$M4" SHORT.3d "$M5" "$size" "$M7" 0 "$M8" "$size" "$M9" ""
    check "$size-byte file: messages" same out want
    check "$size-byte file: bytes kept" same SHORT.3d short.before
    check "$size-byte file: rewritten" not is_old SHORT.3d
done

over_the_limit_case
corrupt_file_case

# Things that are not writable regular files.
mkdir DIR.3d
mkfifo FIFO.3d
ln -s /dev/null null.dev
cp sample.bin RO.3d
chmod 444 RO.3d
as_nobody=()
if [ "$(id -u)" = 0 ]; then
    # Root may write any file; as nobody the system itself refuses it too.
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
for name in DIR FIFO null.dev RO RO-nobody; do
    shown=$name.3d
    case $name in
    null.dev) shown=$name ;;
    RO-nobody) shown=RO.3d ;;
    esac
    if [ "$name" = RO-nobody ]; then
        timeout 10 "${as_nobody[@]}" "$fcw" RO >out
    else
        timeout 10 "$fcw" "$name" >out
    fi
    status=$?
    expect_output want "$M1" "" "$M3" "$shown"
    check "$name: M3" same out want
    check "$name: status 1 (and no hang)" is "$status" 1
done
check "read-only file untouched, even by root" same RO.3d sample.bin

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

# The name is opened with O_PATH, which acts on nothing, and only a regular file then for
# reading and writing: with the name swapped between a model and a FIFO on which a writer
# waits, 2,000 runs never let the writer go.
mkfifo RACE.fifo
cp sample.bin RACE.3d
printf 'data' >RACE.fifo &
writer=$!
"$swap_names" RACE.3d RACE.fifo swapping &
swapper=$!
for _ in $(seq 100); do [ -e swapping ] && break; sleep 0.01; done
for _ in $(seq 2000); do
    "$fcw" RACE.3d >/dev/null
done
kill "$swapper"
wait "$swapper" 2>/dev/null
check "name swapped with a FIFO, 2,000 runs: the writer still waits" kill -0 "$writer"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
rm -f RACE.3d RACE.fifo

# The kernel's own files are regular files, but writing one back acts on the system:
# refused before anything is read (a full stop in the name keeps ".3d" off).
run /proc/self/./comm
expect_output want "$M1" "" "$M3" /proc/self/./comm
check "a file of /proc: M3" same out want
check "a file of /proc: status 1" is "$status" 1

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

# Another program holds the file: a lock (flock) keeps the run out at once, and so does a
# lease (the open does not wait for it to be broken).
cp sample.bin LOCKED.3d
flock -x LOCKED.3d sleep 5 &
holder=$!
for _ in $(seq 100); do flock -n LOCKED.3d true || break; sleep 0.02; done
timeout 3 "$fcw" LOCKED >out
status=$?
expect_output want "$M1" "" "$M3" LOCKED.3d
check "locked by another program: M3 at once" same out want
check "locked by another program: status 1" is "$status" 1
check "locked by another program: untouched" same LOCKED.3d sample.bin
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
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

# A name that loops (a symbolic link to itself) exists: it is not missing, so ".3D" is not
# tried in its place.
ln -s LOOP.3d LOOP.3d
cp sample.bin LOOP.3D
run LOOP
expect_output want "$M1" "" "$M3" LOOP.3d
check "a link to itself: M3 names it" same out want
check "a link to itself: LOOP.3D untouched" same LOOP.3D sample.bin
rm -f LOOP.3d LOOP.3D

# A name that does not fit once resolved is refused as given.
long=$(printf 'n%.0s' $(seq 253))
run "$long"
expect_output want "$M1" "" "$M3" "$long.3d"
check "name of 256 bytes: M3 as given" same out want
check "name of 256 bytes: status 1" is "$status" 1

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

# Without /proc (a mount namespace where it is hidden, as root) the name is looked at
# with stat and opened by name, and the file read again through the same handle.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null && [ "$build_kind" != sanitized ]; then
    cp sample.bin CAR.3d
    mkfifo NOPROC.3d
    unshare -m bash -c 'mount -t tmpfs none /proc && "$1" CAR >out && ! "$1" NOPROC >>out' _ "$fcw"
    status=$?
    expect_output want "$M1" "" "$M4" CAR.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" "" "$M1" "" "$M3" NOPROC.3d
    check "without /proc: a model turned over, a FIFO refused" same out want
    check "without /proc: status" is "$status" 0
    check "without /proc: turned over" same CAR.3d turned.bin
    rm -f NOPROC.3d
fi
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
