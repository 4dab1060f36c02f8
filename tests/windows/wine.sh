#!/usr/bin/env bash
# Runs fcw.exe under Wine on real files, output always redirected (on a terminal Wine
# rewrites it), and compares outputs and files byte for byte.
# usage: wine.sh fcw.exe hold_open.exe ctrl_event.exe close_handle.exe
set -u
exe=$(realpath "$1")
helpers=("$(realpath "$2")" "$(realpath "$3")" "$(realpath "$4")")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
# No debugger (a crash would print a register dump on standard output), and no offer
# to fetch Mono or Gecko while the prefix is made.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
cleanup() {
    fusermount3 -u "$work/mnt" 2>/dev/null
    fusermount3 -u "$work/mnt2" 2>/dev/null
    "$wineserver" -k >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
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
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$here/lib.sh"

# The prefix is made once; it prints its noise here and nowhere else.
"$loader" wineboot --init >"$work/wineboot.log" 2>&1
"$wineserver" -p >/dev/null 2>&1
mkdir "$work/files"
cd "$work/files" || exit 1
cp "$exe" fcw.exe
cp "${helpers[@]}" .

run() { # run ARGS...: output in out, status in status
    in_locale timeout 60 "$loader" fcw.exe "$@" >out 2>/dev/null
    status=$?
}
sample >sample.bin
sample_turned >turned.bin

run
expect_output want "$M1" "" "$M2" ""
check "no argument: usage" same out want
check "no argument: status 1" is "$status" 1

run NOSUCH
expect_output want "$M1" "" "$M3" NOSUCH.3d
check "missing file: M3 names NOSUCH.3d" same out want
check "missing file: status 1" is "$status" 1

mkdir MODELS.V2
for c in "CAR CAR.3d" "CAR.DAT CAR.DAT" 'MODELS.V2\CAR MODELS.V2/CAR' "TWO TWO.3d"; do
    set -- $c
    cp sample.bin "$2"
    run "$1" EXTRA
    expect_output want "$M1" "" "$M4" "$1$( [ "$1" = CAR ] || [ "$1" = TWO ] && echo .3d)" "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
    check "$1: messages" same out want
    check "$1: status 0" is "$status" 0
    check "$1: $2 turned over" same "$2" turned.bin
done

empty_file_case
over_the_limit_case
corrupt_file_case

mkdir DIRX.3d
for c in "DIRX DIRX.3d" "NUL NUL.3d" "CON CON.3d" "'' .3d"; do
    set -- $c
    arg=$1
    [ "$arg" = "''" ] && arg=
    run "$arg"
    expect_output want "$M1" "" "$M3" "$2"
    check "$1: M3 names $2" same out want
    check "$1: status 1" is "$status" 1
done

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

# A file another program holds open for writing is refused and left alone.
cp sample.bin HELD.3d
rm -f held release
"$loader" hold_open.exe HELD.3d held release 2>/dev/null &
holder=$!
for _ in $(seq 300); do [ -e held ] && break; sleep 0.1; done
check "held file: the other program has it open" test -e held
run HELD
expect_output want "$M1" "" "$M3" HELD.3d
check "held file: M3" same out want
check "held file: status 1" is "$status" 1
check "held file: unchanged" same HELD.3d sample.bin
touch release
wait "$holder"

# The read-only attribute refuses the file, even to an administrator (and to root, as
# these tests run in CI).
cp sample.bin RO.3d
chmod 444 RO.3d
run RO
expect_output want "$M1" "" "$M3" RO.3d
check "read-only attribute: M3" same out want
check "read-only attribute: status 1" is "$status" 1
check "read-only attribute: unchanged" same RO.3d sample.bin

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

# Network drives: the test file system of the POSIX suite (tests/posix/testfs.cpp), as
# drive Z: has it, with files that fail, drop or take their time as network drives do;
# and a second one, whose LOG.txt is numbered as MODEL.3d is on the first (each numbers
# its files from 2 as they are first looked up).
g++ -O1 $(pkg-config --cflags fuse3) "$here/posix/testfs.cpp" -o "$work/testfs" $(pkg-config --libs fuse3)
mkdir "$work/seed" "$work/mnt" "$work/seed2" "$work/mnt2"
repeat sample.bin 800 >big.bin # 48,000 bytes
repeat turned.bin 800 >big.turned
for f in MODEL SLOW LATE FSYNC PRIVATE; do cp sample.bin "$work/seed/$f.3d"; done
cp big.bin "$work/seed/PARTIAL.3d"
cp big.bin "$work/seed/BROKEN.3d"
: >"$work/seed2/LOG.txt"
touch -d "$old_time" "$work/seed2/LOG.txt"
TESTFS_MARK=$work/started TESTFS_SLOW_MS=1500 "$work/testfs" "$work/seed" "$work/mnt" -f -s 2>/dev/null &
"$work/testfs" "$work/seed2" "$work/mnt2" -f -s 2>/dev/null &
for _ in $(seq 100); do mountpoint -q "$work/mnt" && mountpoint -q "$work/mnt2" && break; sleep 0.05; done
for m in mnt mnt2; do check "the test drive $m is mounted" mountpoint -q "$work/$m"; done
drive_run() { # drive_run ARGS...: fcw.exe run on the first test drive; output in out, status in status
    (cd "$work/mnt" && in_locale timeout 60 "$loader" "$work/files/fcw.exe" "$@") >out 2>/dev/null </dev/null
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

# Write-backs that fail on the drive: the whole image is written back and the file read
# again, through a handle of its own, to tell M10 from M11. PARTIAL.3d stores the first
# 20,000 bytes of the write and fails it (WriteFile fails, so Windows reports 0 bytes
# written), then takes the image back; BROKEN.3d then fails every write; FSYNC.3d fails
# FlushFileBuffers once; PRIVATE.3d keeps the writes to the handle that made them, reports
# them stored and drops them: read through that handle the check would pass.
{ head -c 20000 big.turned; tail -c +20001 big.bin; } >broken.want
for c in "PARTIAL 48000 1600 0 M10 big.bin" "BROKEN 48000 1600 0 M11 broken.want" \
         "FSYNC 60 2 60 M10 sample.bin" "PRIVATE 60 2 60 M10 sample.bin"; do
    set -- $c
    drive_run "$1"
    expect_output want "$M1" "" "$M4" "$1.3d" "$M5" "$2" "$M7" "$3" "$M8" "$4" "${!5}" ""
    check "$1.3d: M8 with $4, then $5" same out want
    check "$1.3d: status 1" is "$status" 1
    after "$1.3d"
    check "$1.3d: the file as $6" same after "$6"
done

# The close fails. Wine's CloseHandle never fails for what the Unix close reports (CLOSE.3d
# rejects the write there, and Wine says nothing), so another program closes the tool's
# handle while the file is read again (LATE.3d takes its time over that): no M9.
rm -f "$work/started"
"$loader" close_handle.exe fcw.exe "$(windows_path "$work/started")" 2>/dev/null &
closer=$!
drive_run LATE
wait "$closer"
check "close fails: the other program closed the tool's handle" is "$?" 0
expect_output want "$M1" "" "$M4" LATE.3d "$M5" 60 "$M7" 2 "$M8" 60
check "close fails: no M9" same out want
check "close fails: status 1" is "$status" 1
after LATE.3d
check "close fails: the write-back is there" same after turned.bin

# Ctrl+C during the write-back to a slow drive (each write and flush of SLOW.3d takes
# 1.5 s) waits for the end of it, then ends the run as Ctrl+C ends a program: every
# message out, the file whole.
rm -f "$work/started"
cd "$work/mnt" || exit 1
# Wine turns SIGINT into the console's Ctrl+C event.
perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV' "$loader" "$work/files/fcw.exe" SLOW >"$work/files/out" 2>/dev/null &
runner=$!
cd "$work/files" || exit 1
for _ in $(seq 300); do [ -e "$work/started" ] && break; sleep 0.05; done
kill -INT "$runner"
wait "$runner"
status=$?
expect_output want "$M1" "" "$M4" SLOW.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "Ctrl+C during the write-back: every message" same out want
after SLOW.3d
check "Ctrl+C during the write-back: the file is whole" same after turned.bin
# STATUS_CONTROL_C_EXIT, 0xC000013A, of which a POSIX parent sees the low byte.
check "Ctrl+C during the write-back: then it ends the run" is "$status" $((0x3A))

# Closing the console, logging off and shutting down end a program once its handler
# returns, so the handler waits for the write-back, then ends the run as Ctrl+C does.
# Wine's console sends Ctrl+C only; ctrl_event.exe sends the others as Windows does.
# Each run turns SLOW.3d over again.
was=turned.bin
for event in close logoff shutdown; do
    [ "$was" = turned.bin ] && now=sample.bin || now=turned.bin
    rm -f "$work/started"
    "$loader" ctrl_event.exe fcw.exe "$event" "$(windows_path "$work/started")" 2>/dev/null &
    sender=$!
    drive_run SLOW
    wait "$sender"
    check "$event during the write-back: the event was sent" is "$?" 0
    expect_output want "$M1" "" "$M4" SLOW.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
    check "$event during the write-back: every message" same out want
    after SLOW.3d
    check "$event during the write-back: the file is whole" same after "$now"
    check "$event during the write-back: then it ends the run as Ctrl+C does" is "$status" $((0x3A))
    was=$now
done
fusermount3 -u "$work/mnt"
fusermount3 -u "$work/mnt2"

# Names too long to take, refused with the name as given: the line feed of message 3
# falls on each byte around the end of the formatter's buffer.
for length in $(seq 462 478); do
    name=$(printf 'n%.0s' $(seq "$length"))
    run "$name"
    expect_output want "$M1" "" "$M3" "$name.3d"
    check "name of $length bytes: M3 whole" same out want
done

# on_console ARGS...: runs fcw.exe on a console, as Wine shows one on a terminal (in
# UTF-8); script(1) gives it the terminal. script runs the command with $SHELL, which
# must be bash for the $'...' quoting of printf %q (CI's SHELL may be /bin/sh). What the console showed is left in tty.out.
on_console() {
    local command
    command=$(printf '%q ' "$loader" fcw.exe "$@")
    SHELL=$BASH in_locale timeout 60 script -qc "$command" /dev/null </dev/null >tty.raw 2>&1
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[][()][^\x07]*\x07\?//g' -e 's/\r//g' tty.raw >tty.out
}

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

# On a console a name is shown as it is; its control characters as '?'. A name long
# enough to be refused, of three-byte characters, is shown whole (nothing split).
cp sample.bin café.3d
wine_locale=ja_JP.UTF-8 on_console café.3d
encoding=utf-8 crlf=no expect_output want "$M1" "" "$M4" café.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "console: café.3d shown as it is" same tty.out want
on_console $'evil\e[2J\nname'
encoding=utf-8 crlf=no expect_output want "$M1" "" "$M3" 'evil?[2J?name.3d'
check "console: control characters in a name shown as ?" same tty.out want
# So are the C1 controls (U+009B is CSI to many terminals) and the bidi controls, which
# turn the text around. Redirected, a name is as code page 932 has it: '?' for what it
# lacks, and U+0080 is its byte 0x80.
for c in "009B ?" "009D ?" "202E ?" "2066 ?" "0080 \\x80"; do
    read -r code shown <<<"$c"
    name=$(printf "x\\u${code}y")
    on_console "$name"
    encoding=utf-8 crlf=no expect_output want "$M1" "" "$M3" 'x?y.3d'
    check "console: U+$code in a name shown as ?" same tty.out want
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
