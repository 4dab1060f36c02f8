#!/usr/bin/env bash
# Runs fcw.exe under Wine on real files, output redirected (on a terminal Wine rewrites
# it) or on a console as Wine shows one, and compares outputs and files byte for byte: the
# cases of tests/cases.txt; the fault cases of tests/faults.txt that the test file system
# (tests/posix/testfs.cpp) can play as drive Z:; then those that only Windows can show.
# usage: wine.sh fcw.exe hold_open.exe ctrl_event.exe close_handle.exe
set -u
exe=$(realpath "$1")
helpers=("$(realpath "$2")" "$(realpath "$3")" "$(realpath "$4")")
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch
# No debugger (a crash would print a register dump on standard output), and no offer
# to fetch Mono or Gecko while the prefix is made.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
at_exit 'cd "$work"; "$wineserver" -k >/dev/null 2>&1'
at_exit 'fusermount3 -u "$work/mnt" 2>/dev/null; fusermount3 -u "$work/mnt2" 2>/dev/null'
# Wine takes the arguments' and the terminal's encoding from the locale: UTF-8 unless a
# case asks for another (wine_locale=NAME, from the locales made below).
export LC_ALL=C.UTF-8
in_locale() {
    if [ -n "${wine_locale:-}" ]; then
        env LOCPATH="$work/locale" LC_ALL="$wine_locale" "$@"
    else
        "$@"
    fi
}

# The prefix is made once; it prints its noise here and nowhere else.
"$loader" wineboot --init >"$work/wineboot.log" 2>&1
"$wineserver" -p >/dev/null 2>&1
mkdir "$work/files"
cd "$work/files" || exit 1
cp "$exe" fcw.exe
cp "${helpers[@]}" ../sample.bin ../turned.bin .
tool=$work/files/fcw.exe

run() { # run ARGS...: output in out, status in status
    in_locale timeout 60 "$loader" "$tool" "$@" >out 2>/dev/null
    status=$?
}
# on_console ARGS...: runs fcw.exe on a console, as Wine shows one on a terminal (in
# UTF-8); script(1) gives it the terminal. script runs the command with $SHELL, which
# must be bash for the $'...' quoting of printf %q (CI's SHELL may be /bin/sh). What the console showed is left in tty.out.
on_console() {
    local command
    command=$(printf '%q ' "$loader" "$tool" "$@")
    SHELL=$BASH in_locale timeout 60 script -eqc "$command" /dev/null </dev/null >tty.raw 2>&1
    status=$?
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[][()][^\x07]*\x07\?//g' -e 's/\r//g' tty.raw >tty.out
}

# The cases of cases.txt. What Windows has of their tags: on a console the text is UTF-8
# to the terminal (written as UTF-16), redirected it is Shift_JIS with CR LF.
runner_tags="dir devname perm lock second emptyarg lfn longname redirected screen mtime"
screen_tags=utf-8 screen_encoding=utf-8 screen_crlf=no
separator='\'
run_case() {
    if [[ " $c_tags " == *" screen "* ]]; then
        on_console "$@"
        cp tty.out out
    else
        run "$@"
    fi
}
# Another program has the file open for writing, as an editor might.
hold_file() {
    rm -f held release
    "$loader" "$work/files/hold_open.exe" "$1" held release 2>/dev/null &
    holder=$!
    for _ in $(seq 300); do [ -e held ] && break; sleep 0.1; done
    check "$c_id: the other program has $1 open" test -e held
}
release_files() {
    [ -n "${holder:-}" ] || return 0
    touch release
    wait "$holder"
    holder=
}
run_cases
separator=/
cd "$work/files" || exit 1

# The fault cases on network drives: the test file system of the POSIX suite, as drive Z:
# has it, with files that fail, drop or take their time as network drives do (each case's
# model named KIND-ID.3d, KIND the file of [wine] in faults.txt that plays its faults);
# and a second one, whose LOG.txt is numbered as MODEL.3d is on the first (each numbers
# its files from 2 as they are first looked up).
g++ -O1 $(pkg-config --cflags fuse3) "$tests_dir/posix/testfs.cpp" -o "$work/testfs" $(pkg-config --libs fuse3)
mkdir "$work/seed" "$work/mnt" "$work/seed2" "$work/mnt2"
cp sample.bin "$work/seed/MODEL.3d"
runner_tags=readback
seed_faults wine "$work/seed"
: >"$work/seed2/LOG.txt"
touch -d "$old_time" "$work/seed2/LOG.txt"
TESTFS_MARK=$work/started TESTFS_SLOW_MS=1500 "$work/testfs" "$work/seed" "$work/mnt" -f -s 2>/dev/null &
"$work/testfs" "$work/seed2" "$work/mnt2" -f -s 2>/dev/null &
for _ in $(seq 100); do mountpoint -q "$work/mnt" && mountpoint -q "$work/mnt2" && break; sleep 0.05; done
for m in mnt mnt2; do check "the test drive $m is mounted" mountpoint -q "$work/$m"; done
drive_run() { # drive_run ARGS...: fcw.exe run on the first test drive; output in out, status in status
    (cd "$work/mnt" && in_locale timeout 60 "$loader" "$tool" "$@") >out 2>/dev/null </dev/null
    status=$?
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
after() { dd if="$work/mnt/$1" of=after bs=64k status=none; } # after NAME: the file as it is now, in after

# Standard output a file on the other drive with the same number as the model: Wine tells
# the volume of neither, so their times tell the two apart, and the run goes on.
check "another drive's file of the same number: so numbered" \
    is "$(stat -c %i "$work/mnt/MODEL.3d")" "$(stat -c %i "$work/mnt2/LOG.txt")"
(cd "$work/mnt" && in_locale timeout 60 "$loader" "$work/files/fcw.exe" MODEL) >>"$work/mnt2/LOG.txt" 2>/dev/null </dev/null
status=$?
expect_output want "$M1" "" "$M4" MODEL.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "standard output another drive's file of the same number: the messages there" same "$work/mnt2/LOG.txt" want
check "standard output another drive's file of the same number: status 0" is "$status" 0
after MODEL.3d
check "standard output another drive's file of the same number: turned over" same after turned.bin

# The fault cases. The close fails: Wine's CloseHandle never fails for what the Unix close
# reports (CLOSE.3d of the POSIX suite rejects the write there, and Wine says nothing), so
# another program closes the tool's handle while the file is read again (LATE takes its
# time over that). Ctrl+C during the write-back to a slow drive (each write and flush of
# SLOW takes 1.5 s) waits for the end of it, then ends the run as Ctrl+C ends a program:
# Wine turns SIGINT into the console's Ctrl+C event. Closing the console, logging off and
# shutting down end a program once its handler returns, so the handler waits for the
# write-back, then ends the run as Ctrl+C does: Wine's console sends Ctrl+C only, so
# ctrl_event.exe sends the others as Windows does. An interrupted run ends with
# STATUS_CONTROL_C_EXIT, 0xC000013A, of which a POSIX parent sees the low byte.
while next_case; do
    rm -f "$work/started"
    case $c_faults in
    close-fails)
        "$loader" close_handle.exe fcw.exe "$(windows_path "$work/started")" 2>/dev/null &
        helper=$!
        drive_run "$model_name"
        wait "$helper"
        check "$c_id: the other program closed the tool's handle" is "$?" 0
        ;;
    interrupt:INT)
        (cd "$work/mnt" && exec perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$loader" "$tool" "$model_name") >out 2>/dev/null &
        runner=$!
        for _ in $(seq 300); do [ -e "$work/started" ] && break; sleep 0.05; done
        kill -INT "$runner"
        wait "$runner"
        status=$?
        ;;
    stdout-stuck)
        # Standard output a pipe that will take no more than the messages before message
        # 8; Ctrl+C once the run waits on it ends the run at once, the file whole.
        want_output "$work/want.out"
        (cd "$work/mnt" && exec perl "$tests_dir/posix/stuck_output.pl" --signal INT "$(stat -c %s "$work/want.out")" \
            "$work/files/out" "$loader" "$tool" "$model_name") 2>/dev/null
        status=$?
        ;;
    interrupt:*)
        "$loader" ctrl_event.exe fcw.exe "${c_faults#interrupt:}" "$(windows_path "$work/started")" 2>/dev/null &
        helper=$!
        drive_run "$model_name"
        wait "$helper"
        check "$c_id: the event was sent" is "$?" 0
        ;;
    *) drive_run "$model_name" ;;
    esac
    cd "$work/mnt" || exit 1
    if [ "$c_status" = signal ]; then
        check_case "$c_id" "$work/files/out" "$status" $((0x3A))
    else
        check_case "$c_id" "$work/files/out" "$status"
    fi
    cd "$work/files" || exit 1
done
model_name=
fusermount3 -u "$work/mnt"
fusermount3 -u "$work/mnt2"

# The cases that only Windows can show.
# A file longer than 4 GiB, whose size does not fit 32 bits: its first 48,000 bytes are
# read, and the bad record among them is found (a sparse file: 4 GiB and 312 bytes).
repeat sample.bin 400 >huge.head
rec 0x0153 1 1 1 >>huge.head
truncate -s $((4294967296 + 312)) HUGE.3d
dd if=huge.head of=HUGE.3d conv=notrunc status=none
run HUGE.3d
expect_output want "$M1" "" "$M4" HUGE.3d "$M5" 48000 "$M6" ""
check "4 GiB and 312 bytes: all 48,000 bytes read, the bad record found" same out want
check "4 GiB and 312 bytes: status 1" is "$status" 1
check "4 GiB and 312 bytes: unchanged" same <(head -c 24012 HUGE.3d) huge.head
check "4 GiB and 312 bytes: its size kept" is "$(stat -c %s HUGE.3d)" $((4294967296 + 312))
rm -f HUGE.3d

# A device name is refused before anything is opened: COM9, which this prefix maps to a
# FIFO on which a writer waits, is never opened, so the writer is not let go.
mkfifo COM9.fifo
ln -s "$work/files/COM9.fifo" "$WINEPREFIX/dosdevices/com9"
printf 'data' >COM9.fifo &
writer=$!
run COM9
sleep 0.2
expect_output want "$M1" "" "$M3" COM9.3d
check "COM9, a FIFO: M3" same out want
check "COM9, a FIFO: the writer still waits" kill -0 "$writer"
check "COM9, a FIFO: its data is all there" is "$(timeout 5 cat COM9.fifo)" data
wait "$writer"

# Standard output is the model itself: nothing is written into it; the banner and M3 go to
# standard error (and nowhere when that is the model too). Wine makes the standard handles
# of a program started from Linux out of its descriptors, with no name and so no volume;
# cmd opens the file by its name first, as on Windows.
self_run() { # self_run sh|cmd REDIRECTIONS: fcw.exe SELF with them, standard error in err
    cp sample.bin SELF.3d
    : >err
    if [ "$1" = cmd ]; then
        in_locale timeout 60 "$loader" cmd /c "fcw.exe SELF $2" 2>>err
    else
        eval "in_locale timeout 60 \"\$loader\" fcw.exe SELF $2"
    fi
    status=$?
}
for c in "sh 1<>SELF.3d 2>>err" "sh >>SELF.3d 2>>err" "cmd >>SELF.3d"; do
    how=${c%% *} redirect=${c#* }
    self_run "$how" "$redirect"
    expect_output want "$M1" "" "$M3" SELF.3d
    check "$how, standard output $redirect the model: banner and M3 on standard error" same err want
    check "$how, standard output $redirect the model: status 1" is "$status" 1
    check "$how, standard output $redirect the model: the file untouched" same SELF.3d sample.bin
done
for c in "sh >>SELF.3d 2>&1" "cmd >>SELF.3d 2>&1"; do
    how=${c%% *} redirect=${c#* }
    self_run "$how" "$redirect"
    check "$how, standard output and error $redirect the model: status 1" is "$status" 1
    check "$how, standard output and error $redirect the model: the file untouched" same SELF.3d sample.bin
done

# Standard output is compared with the file opened (its file's number), not with what its
# name names when it is asked: with the model's name swapped over and over with another
# file's (renameat2's exchange, by perl) while standard output is the model (1<>), a run
# either refuses the file or turns it over and writes its messages into the other file;
# never a message into the file it opened. 300 runs.
cp sample.bin SWAP.3d
cp sample.bin OTHER.3d
rm -f swapping
perl -e 'my ($a, $b) = ("SWAP.3d", "OTHER.3d"); open(my $r, ">", "swapping") or die; close $r;
         syscall(316, -100, $a, -100, $b, 2) == 0 or die "renameat2: $!" while 1' &
swapper=$!
for _ in $(seq 100); do [ -e swapping ] && break; sleep 0.01; done
expect_output refused "$M1" "" "$M3" SWAP.3d
form_of() { # sample, turned, or messages (anything else)
    if same "$1" sample.bin; then echo sample; elif same "$1" turned.bin; then echo turned; else echo messages; fi
}
# What a run prints that reads its own messages as the model (in code page 932).
corrupt=$(printf '壊れています' | iconv -f UTF-8 -t CP932)
mixed=0
for _ in $(seq 300); do
    in_locale timeout 60 "$loader" "$tool" SWAP.3d 1<>SWAP.3d 2>err
    status=$?
    kill -STOP "$swapper"
    state=R
    while [ "$state" != T ] && read -r _ _ state _ <"/proc/$swapper/stat"; do :; done
    forms="$(form_of SWAP.3d) $(form_of OTHER.3d)"
    case "$status $forms" in
    "1 sample sample") same err refused ;;
    "0 turned messages" | "0 messages turned") true ;;
    # Wine's ReOpenFile opens the file's name again, which may name the other file by
    # then: the read-back fails, the file is put back and the run says M11.
    "1 sample messages") ! grep -qaF "$corrupt" OTHER.3d ;;
    "1 messages sample") ! grep -qaF "$corrupt" SWAP.3d ;;
    *) false ;;
    esac || mixed=$((mixed + 1))
    cp sample.bin SWAP.3d
    cp sample.bin OTHER.3d
    kill -CONT "$swapper"
done
check "standard output the model, its name swapped: the names were swapped throughout" kill -0 "$swapper"
kill "$swapper"
wait "$swapper" 2>/dev/null
check "standard output the model, its name swapped, 300 runs: never a message in the file opened ($mixed)" \
    is "$mixed" 0
rm -f SWAP.3d OTHER.3d

# On a console the text is written as UTF-16, so it reads right whatever the code page.
on_console
encoding=utf-8 crlf=no expect_output want "$M1" "" "$M2" ""
check "console: the messages read right" same tty.out want

# Names as Windows holds them, in UTF-16: each opens the file it names and no other,
# whatever the system's code page (1252 in a UTF-8 locale, 932 in a Japanese one, which
# would turn "ｃｕｂｅ" into "cube", "x¥y" into "x\y" and "café" into "cafe"). In a file or
# pipe a name is shown in code page 932, with '?' for each character it lacks.
mkdir -p "$work/locale"
localedef -i en_US -f UTF-8 "$work/locale/en_US.UTF-8"
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8"
mkdir -p x
for locale in en_US.UTF-8 ja_JP.UTF-8; do
    for c in "ｃｕｂｅ.3d ｃｕｂｅ.3d cube.3d ｃｕｂｅ.3d" "車 車.3d -  車.3d" "café.3d café.3d cafe.3d caf?.3d" \
             "x¥y.3d x¥y.3d x/y.3d x?y.3d" "ｘ．ｙ ｘ．ｙ.3d x.y ｘ．ｙ.3d"; do
        set -- $c
        arg=$1 file=$2 other=$3 shown=$4
        cp sample.bin "$file"
        [ "$other" = - ] || cp sample.bin "$other"
        wine_locale=$locale run "$arg"
        expect_output want "$M1" "" "$M4" "$shown" "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
        check "$locale, $arg: shown in code page 932" same out want
        check "$locale, $arg: $file turned over" same "$file" turned.bin
        [ "$other" = - ] || check "$locale, $arg: $other untouched" same "$other" sample.bin
        rm -f "$file" "$other"
    done
done

# On a console a name is shown as it is (and its controls as '?': the cases on a screen,
# above). A name long enough to be refused, of three-byte characters, is shown whole
# (nothing split).
cp sample.bin café.3d
wine_locale=ja_JP.UTF-8 on_console café.3d
encoding=utf-8 crlf=no expect_output want "$M1" "" "$M4" café.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "console: café.3d shown as it is" same tty.out want
# Redirected, a name is as code page 932 has it: '?' for each character it lacks (the C1
# controls, U+009B being CSI to many terminals, and the bidi controls, which turn the text
# around), and U+0080 is its byte 0x80.
for c in "009B ?" "009D ?" "202E ?" "2066 ?" "0080 \\x80"; do
    read -r code shown <<<"$c"
    name=$(printf "x\\u${code}y")
    run "$name"
    # '#' is no byte of a two-byte character in Shift_JIS, and iconv has no 0x80.
    expect_output want "$M1" "" "$M3" 'x#y.3d'
    LC_ALL=C sed -i "s/#/$shown/" want
    check "redirected: U+$code in a name as code page 932 has it" same out want
done
long=$(printf '車%.0s' $(seq 170))
on_console "$long"
encoding=utf-8 crlf=no expect_output want "$M1" "" "$M3" "$long.3d"
# The console breaks the long line at the terminal's width.
check "console: a refused name of 510 bytes shown whole" is "$(tr -d '\n' <tty.out)" "$(tr -d '\n' <want)"
run "$long"
expect_output want "$M1" "" "$M3" "$long.3d"
check "redirected: the same name whole in code page 932" same out want

summary "Wine"
