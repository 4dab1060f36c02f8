#!/usr/bin/env bash
# Runs FCW.COM inside DOSBox on real files: every case in one DOSBox session, driven by a
# batch file that records each exit status; then compares outputs and files byte for byte.
# usage: dosbox.sh FCW.COM
set -u
com=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$here/lib.sh"

cp "$com" FCW.COM
sample >SAMPLE.BIN
sample_turned >TURNED.BIN

batch=(@ECHO OFF)
# case ID COMMAND-TAIL: runs FCW with the tail, output to ID.OUT, status to ID.ST.
case_() {
    batch+=("FCW $2 > $1.OUT" "IF ERRORLEVEL 1 ECHO 1>> $1.ST" "IF NOT ERRORLEVEL 1 ECHO 0>> $1.ST")
}
status_of() { tr -d ' \r\n' <"$1.ST" 2>/dev/null; }

cp SAMPLE.BIN CAR.3D
cp SAMPLE.BIN CAR.DAT
cp SAMPLE.BIN TWO.3D
mkdir MODELS.V2 DIRX.3D
cp SAMPLE.BIN MODELS.V2/CAR
: >EMPTY.3D
repeat SAMPLE.BIN 800 >BIG.3D
rec 0x0153 1 1 1 >>BIG.3D
repeat TURNED.BIN 800 >BIG.WNT
rec 0x0153 1 1 1 >>BIG.WNT
{ rec $S 1 2 3; rec $S 4 5 6; rec 0x0073 7 8 9; } >BAD.3D
cp BAD.3D BAD.ORG

case_ NOARG ""
case_ MISSING "NOSUCH"
case_ SOUND "CAR"
case_ EXT "CAR.DAT"
case_ DOTDIR 'MODELS.V2\CAR'
case_ TWOARGS "TWO EXTRA"
case_ EMPTY "EMPTY"
case_ BIG "BIG.3D"
case_ BAD "BAD"
case_ DIR "DIRX"
case_ DEVNUL "NUL"
case_ DEVCON "CON"
case_ EMPTYARG '""'
batch+=(EXIT)
printf '%s\r\n' "${batch[@]}" >RUN.BAT

cat >dosbox.conf <<'CONF'
[sdl]
fullscreen=false
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf dosbox.conf -c "mount c \"$work\"" -c "c:" -c "RUN.BAT" >dosbox.log 2>&1
check "DOSBox ran to the end of the batch (no hang)" is "$?" 0

expect_output want "$M1" "" "$M2" ""
check "no argument: usage" same NOARG.OUT want
check "no argument: status 1" is "$(status_of NOARG)" 1

expect_output want "$M1" "" "$M3" NOSUCH.3d
check "missing file: M3 names NOSUCH.3d" same MISSING.OUT want
check "missing file: status 1" is "$(status_of MISSING)" 1

for c in "SOUND CAR.3d CAR.3D" "EXT CAR.DAT CAR.DAT" 'DOTDIR MODELS.V2\CAR MODELS.V2/CAR' "TWOARGS TWO.3d TWO.3D"; do
    set -- $c
    expect_output want "$M1" "" "$M4" "$2" "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
    check "$1: messages" same "$1.OUT" want
    check "$1: status 0" is "$(status_of "$1")" 0
    check "$1: $3 turned over" same "$3" TURNED.BIN
done

expect_output want "$M1" "" "$M4" EMPTY.3d "$M5" 0 "$M7" 0 "$M8" 0 "$M9" ""
check "empty file: messages" same EMPTY.OUT want
check "empty file: status 0" is "$(status_of EMPTY)" 0
check "empty file: still empty" is "$(stat -c %s EMPTY.3D)" 0

expect_output want "$M1" "" "$M4" BIG.3D "$M5" 48000 "$M7" 1600 "$M8" 48000 "$M9" ""
check "over 48,000 bytes: messages" same BIG.OUT want
check "over 48,000 bytes: head turned, tail kept" same BIG.3D BIG.WNT

expect_output want "$M1" "" "$M4" BAD.3d "$M5" 36 "$M6" ""
check "corrupt file: messages" same BAD.OUT want
check "corrupt file: status 1" is "$(status_of BAD)" 1
check "corrupt file: unchanged" same BAD.3D BAD.ORG

for c in "DIR DIRX.3d" "DEVNUL NUL.3d" "DEVCON CON.3d" "EMPTYARG .3d"; do
    set -- $c
    expect_output want "$M1" "" "$M3" "$2"
    check "$1: M3 names $2" same "$1.OUT" want
    check "$1: status 1" is "$(status_of "$1")" 1
done

summary "DOSBox"
