#!/usr/bin/env bash
# Runs fcw.exe under Wine on real files, output always redirected (on a terminal Wine
# rewrites it), and compares outputs and files byte for byte.
# usage: wine.sh fcw.exe
set -u
exe=$(realpath "$1")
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
    "$wineserver" -k >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$here/lib.sh"

# The prefix is made once; it prints its noise here and nowhere else.
"$loader" wineboot --init >"$work/wineboot.log" 2>&1
"$wineserver" -p >/dev/null 2>&1
mkdir "$work/files"
cd "$work/files" || exit 1
cp "$exe" fcw.exe

run() { # run ARGS...: output in out, status in status
    timeout 60 "$loader" fcw.exe "$@" >out 2>/dev/null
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

# On a console the text is written as UTF-16, so it reads right whatever the code page:
# Wine shows a console on a terminal in UTF-8. script(1) gives it one.
if command -v script >/dev/null; then
    timeout 60 script -qc "$loader fcw.exe" /dev/null </dev/null >tty.raw 2>&1
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' tty.raw >tty.out
    encoding=utf-8 crlf=no expect_output want "$M1" "" "$M2" ""
    check "console: the messages read right" same tty.out want
fi

summary "Wine"
