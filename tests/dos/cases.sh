# The cases of the MS-DOS suites, shared by the DOSBox and DOSBox-X runners. Source it
# after tests/lib.sh. A runner calls dos_prepare in an empty folder, runs RUN.BAT there in
# its emulator (the batch ends by writing DONE.TXT), brings the folder's files back and
# calls dos_check.
#
# RUN.BAT runs CASES.BAT under one COMMAND /C whose output goes to ALL.OUT: each case's
# messages and exit status come out there between marker lines. One redirection for the
# whole batch, not one a case: DOSBox-X (as the emulators package builds it) now and then
# fails to create a redirection's file and then stops on a program's exit.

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

# dos_prepare: the model files and RUN.BAT, in the current folder.
dos_prepare() {
    sample >SAMPLE.BIN
    sample_turned >TURNED.BIN
    local f
    for f in CAR.3D CAR.DAT TWO.3D TABBED.3D QUOTED.3D TAIL.3D; do
        cp SAMPLE.BIN "$f"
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

    local cases=("@ECHO OFF") row id tail
    for row in "${dos_cases[@]}"; do
        IFS='|' read -r id tail _ <<<"$row"
        cases+=("ECHO @@CASE $id" "FCW $tail" "IF ERRORLEVEL 1 ECHO @@STATUS 1" "IF NOT ERRORLEVEL 1 ECHO @@STATUS 0")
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
    for row in "${dos_cases[@]}"; do
        IFS='|' read -r id tail status messages files <<<"$row"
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
