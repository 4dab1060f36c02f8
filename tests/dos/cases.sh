# The cases of the MS-DOS suites, shared by the DOSBox and DOSBox-X runners. Source it
# after tests/lib.sh. A runner sets hook_com to the fault hook (HOOK.COM, built from
# fault_hook.asm), calls dos_prepare in an empty folder, runs RUN.BAT there in its
# emulator (the batch ends by writing DONE.TXT), brings the folder's files back and calls
# dos_check.
#
# RUN.BAT runs CASES.BAT under one COMMAND /C whose output goes to ALL.OUT: each case's
# messages and exit status come out there between marker lines. One redirection for the
# whole batch, not one a case: DOSBox-X (as the emulators package builds it) used to lose
# a redirection's file now and then (dosbox-x.js says why, and how it is kept from it).
#
# CASES.BAT loads the hook first, and runs it again before every case, with the case's
# plan or none: so every case also finds memory that the last program filled (a FCW.COM
# that leaves its static storage as it found it fails them all), and has each handle
# FCW.COM opened checked for its close.

# dosbox BATCH [CYCLES]: runs BATCH of the current folder in DOSBox (a 386, headless,
# silent; CYCLES "max" unless given, or "fixed N"), the folder as drive C:, for at most
# two minutes. Returns DOSBox's status: not 0 when it hung.
dosbox() {
    cat >dosbox.conf <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cputype=386
cycles=${2:-max}
[mixer]
nosound=true
[speaker]
pcspeaker=false
CONF
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
        "$(type -P dosbox)" -conf dosbox.conf -c "mount c \"$PWD\"" -c "c:" -c "$1" >dosbox.log 2>&1
}

# One case a line: ID | command tail | status | messages, as pairs of a message and its
# argument (- for none) | files, as NAME=WANT (the same bytes as WANT) or NAME=empty.
dos_cases=(
    "NOARG||1|M1 - M2 -|"
    "MISSING|NOSUCH|1|M1 - M3 NOSUCH.3d|"
    "SOUND|CAR|0|M1 - M4 CAR.3d M5 60 M7 2 M8 60 M9 -|CAR.3D=TURNED.BIN"
    "EXT|CAR.DAT|0|M1 - M4 CAR.DAT M5 60 M7 2 M8 60 M9 -|CAR.DAT=TURNED.BIN"
    'DOTDIR|MODELS.V2\CAR|0|M1 - M4 MODELS.V2\CAR M5 60 M7 2 M8 60 M9 -|MODELS.V2/CAR=TURNED.BIN'
    "TWOARGS|TWO EXTRA|0|M1 - M4 TWO.3d M5 60 M7 2 M8 60 M9 -|TWO.3D=TURNED.BIN"
    "TAB|TABBED	EXTRA|0|M1 - M4 TABBED.3d M5 60 M7 2 M8 60 M9 -|TABBED.3D=TURNED.BIN"
    'QUOTES|QU"OT"ED|0|M1 - M4 QUOTED.3d M5 60 M7 2 M8 60 M9 -|QUOTED.3D=TURNED.BIN'
    'QUOTEEND|"CL"OSED EXTRA|0|M1 - M4 CLOSED.3d M5 60 M7 2 M8 60 M9 -|CLOSED.3D=TURNED.BIN'
    "EMPTY|EMPTY|0|M1 - M4 EMPTY.3d M5 0 M7 0 M8 0 M9 -|EMPTY.3D=empty"
    "BIG|BIG.3D|0|M1 - M4 BIG.3D M5 48000 M7 1600 M8 48000 M9 -|BIG.3D=BIG.WNT"
    "HUGE|HUGE.3D|0|M1 - M4 HUGE.3D M5 48000 M7 1600 M8 48000 M9 -|HUGE.3D=HUGE.WNT"
    "BAD|BAD|1|M1 - M4 BAD.3d M5 36 M6 -|BAD.3D=BAD.ORG"
    "DIR|DIRX|1|M1 - M3 DIRX.3d|"
    "DEVNUL|NUL|1|M1 - M3 NUL.3d|"
    "DEVCON|CON|1|M1 - M3 CON.3d|"
    "DEVPATH|SUB\\AUX.3D|1|M1 - M3 SUB\\AUX.3D|"
    'EMPTYARG|""|1|M1 - M3 .3d|'
)
# The longest command tail: 126 characters and the CR, the 127 bytes of the program
# segment prefix that DOS has for it. The name comes last (the blank before it ends the
# padding of 118).
dos_cases+=("LONGTAIL|$(printf '%*s' 118 '')TAIL.3D|0|M1 - M4 TAIL.3D M5 60 M7 2 M8 60 M9 -|TAIL.3D=TURNED.BIN")

# The cases under a plan of the fault hook (see fault_hook.asm): ID | plan | command tail |
# status | messages | files, as above. Each file a case names starts as the sample. The
# emulators report DOS 5.00.
dos_hook_cases=(
    # Only the name keeps FCW.COM from opening NUL when DOS does not say it is a device.
    "NULNAME|dev=0|NUL|1|M1 - M3 NUL.3d|"
    # A driver's device whose name FCW.COM does not know: refused once open, and closed.
    "DEVBIT|dev=1|DEVBIT|1|M1 - M3 DEVBIT.3d|DEVBIT.3D=SAMPLE.BIN"
    # Nor a handle that DOS cannot tell about (4400h fails).
    "IOCTLERR|fail=4400,1,6|IOCTLERR|1|M1 - M3 IOCTLERR.3d|IOCTLERR.3D=SAMPLE.BIN"
    # Another program writes to the file (SHARE): an open that denies writers fails.
    "HELD|ver=5.00 hold=HELD.3D|HELD|1|M1 - M3 HELD.3d|HELD.3D=SAMPLE.BIN"
    "HELD3|ver=3.00 hold=HELD3.3D|HELD3|1|M1 - M3 HELD3.3d|HELD3.3D=SAMPLE.BIN"
    # DOS 2 knows no sharing modes, nor 68h.
    "DOS2|ver=2.10 fail=68,1+,1|DOS2|0|M1 - M4 DOS2.3d M5 60 M7 2 M8 60 M9 -|DOS2.3D=TURNED.BIN"
    # Before DOS 3.30 the file is committed by closing a duplicate, which must be closed,
    # and whose failing close counts.
    "DUP|ver=3.20 fail=68,1+,1|DUP|0|M1 - M4 DUP.3d M5 60 M7 2 M8 60 M9 -|DUP.3D=TURNED.BIN"
    "DUPCLOSE|ver=3.20 fail=3E,1,5|DUPCLOSE|1|M1 - M4 DUPCLOSE.3d M5 60 M7 2 M8 60 M10 -|DUPCLOSE.3D=SAMPLE.BIN"
    "COMMIT|ver=3.30 fail=68,1,5|COMMIT|1|M1 - M4 COMMIT.3d M5 60 M7 2 M8 60 M10 -|COMMIT.3D=SAMPLE.BIN"
    "CLOSE|fail=3E,1,5|CLOSE|1|M1 - M4 CLOSE.3d M5 60 M7 2 M8 60|CLOSE.3D=TURNED.BIN"
    # The write-back fails, falls short, or the disk fills up part way (24 bytes, then 0).
    "WRITE|fail=40,1,1D|WRITE|1|M1 - M4 WRITE.3d M5 60 M7 2 M8 0 M10 -|WRITE.3D=SAMPLE.BIN"
    "SHORT|short=40,1,7|SHORT|0|M1 - M4 SHORT.3d M5 60 M7 2 M8 60 M9 -|SHORT.3D=TURNED.BIN"
    "FULL|short=40,1,24 short=40,2,0|FULL|1|M1 - M4 FULL.3d M5 60 M7 2 M8 24 M10 -|FULL.3D=SAMPLE.BIN"
    "NOPUT|short=40,1,24 fail=40,2+,1D|NOPUT|1|M1 - M4 NOPUT.3d M5 60 M7 2 M8 24 M11 -|NOPUT.3D=PART24.BIN"
    # Ctrl+C in the middle of the write-back: every message, the file whole, status 1.
    # (Without the tool's handler, the shell's, which the hook stands in for, ends the
    # program there.)
    "BREAK|break=40,1|BREAK|1|M1 - M4 BREAK.3d M5 60 M7 2 M8 60 M9 -|BREAK.3D=TURNED.BIN"
    # Critical errors, where the user at the shell's prompt would answer Ignore (a write
    # that looks done) or Abort (no messages): a write-protected floppy, a drive not ready
    # once, and during the read.
    "WRITEPRO|crit=40,1+,0 ask=I|WRITEPRO|1|M1 - M4 WRITEPRO.3d M5 60 M7 2 M8 0 M11 -|WRITEPRO.3D=SAMPLE.BIN"
    "NOTREADY|crit=40,1,2 ask=A|NOTREADY|1|M1 - M4 NOTREADY.3d M5 60 M7 2 M8 0 M10 -|NOTREADY.3D=SAMPLE.BIN"
    "READCRIT|crit=3F,1,2 ask=A|READCRIT|1|M1 - M4 READCRIT.3d M5 0 M6 -|READCRIT.3D=SAMPLE.BIN"
)

# Both tables as ID | plan | command tail | status | messages | files.
dos_all_cases=()
for dos_row in "${dos_cases[@]}"; do
    dos_all_cases+=("${dos_row%%|*}||${dos_row#*|}")
done
dos_all_cases+=("${dos_hook_cases[@]}")
unset dos_row

# dos_prepare: the model files, HOOK.COM and RUN.BAT, in the current folder.
dos_prepare() {
    sample >SAMPLE.BIN
    sample_turned >TURNED.BIN
    { head -c 24 TURNED.BIN; tail -c +25 SAMPLE.BIN; } >PART24.BIN
    cp "$hook_com" HOOK.COM
    local f row files
    for f in CAR.3D CAR.DAT TWO.3D TABBED.3D QUOTED.3D CLOSED.3D TAIL.3D; do
        cp SAMPLE.BIN "$f"
    done
    for row in "${dos_hook_cases[@]}"; do
        IFS='|' read -r _ _ _ _ _ files <<<"$row"
        for f in $files; do
            cp SAMPLE.BIN "${f%%=*}"
        done
    done
    mkdir -p MODELS.V2
    cp SAMPLE.BIN MODELS.V2/CAR
    : >EMPTY.3D
    repeat SAMPLE.BIN 800 >BIG.3D
    rec 0x0153 1 1 1 >>BIG.3D
    repeat TURNED.BIN 800 >BIG.WNT
    rec 0x0153 1 1 1 >>BIG.WNT
    # Longer than 64 KiB: only the first 48,000 bytes are the tool's.
    { repeat SAMPLE.BIN 800; repeat SAMPLE.BIN 400; } >HUGE.3D
    { repeat TURNED.BIN 800; repeat SAMPLE.BIN 400; } >HUGE.WNT
    { rec $S 1 2 3; rec $S 4 5 6; rec 0x0073 7 8 9; } >BAD.3D
    cp BAD.3D BAD.ORG

    # Between the hook and FCW.COM the shell runs a command of its own: the plan's counts
    # must see FCW.COM's calls alone all the same.
    local cases=("@ECHO OFF" "HOOK") id plan tail
    for row in "${dos_all_cases[@]}"; do
        IFS='|' read -r id plan tail _ <<<"$row"
        cases+=("ECHO @@CASE $id" "HOOK $plan" "IF ERRORLEVEL 1 ECHO @@HOOK FAILED" "FCW $tail"
                "IF ERRORLEVEL 1 ECHO @@STATUS 1" "IF NOT ERRORLEVEL 1 ECHO @@STATUS 0")
    done
    printf '%s\r\n' "${cases[@]}" >CASES.BAT
    # Empty folders are made by DOS itself: not every emulator takes them in.
    printf '%s\r\n' "@ECHO OFF" "MD DIRX.3D" "MD SUB" "COMMAND /C CASES.BAT > ALL.OUT" "ECHO done> DONE.TXT" >RUN.BAT
}

# dos_split: ALL.OUT into ID.OUT (a case's messages) and ID.ST (its status) for each case.
dos_split() {
    perl -e '
        local $/; my $all = <STDIN>;
        while ($all =~ /\@\@CASE (\w+)\r\n(.*?)\@\@STATUS (\d)\r\n/gs) {
            open(my $out, ">", "$1.OUT") or die; binmode $out; print $out $2; close $out;
            open(my $st, ">", "$1.ST") or die; print $st "$3\n"; close $st;
        }' <ALL.OUT
}

# dos_check LABEL: the messages, statuses and files of every case, in the current folder.
dos_check() {
    local label=$1 row id tail status messages files file
    check "$label: the batch ran to its end" test -e DONE.TXT
    dos_split
    for row in "${dos_all_cases[@]}"; do
        IFS='|' read -r id _ tail status messages files <<<"$row"
        # shellcheck disable=SC2086
        set -- $messages
        local expected=()
        while [ $# -gt 1 ]; do
            local text=${!1} arg=$2
            [ "$arg" = - ] && arg=
            expected+=("$text" "$arg")
            shift 2
        done
        expect_output want "${expected[@]}"
        check "$label $id: messages" same "$id.OUT" want
        check "$label $id: status $status" is "$(tr -d ' \r\n' <"$id.ST" 2>/dev/null)" "$status"
        for file in $files; do
            if [ "${file#*=}" = empty ]; then
                check "$label $id: ${file%%=*} still empty" is "$(stat -c %s "${file%%=*}")" 0
            else
                check "$label $id: ${file%%=*} as ${file#*=}" same "${file%%=*}" "${file#*=}"
            fi
        done
    done
}
