# The MS-DOS suites' runner, shared by the DOSBox and DOSBox-X suites: the cases of
# tests/cases.txt, the fault cases of tests/faults.txt that the fault hook can make
# ([hook]), and those that only DOS can show (below), all in one batch. Source it after
# tests/lib.sh. A suite calls enter_scratch (for the fixtures), sets hook_com to the fault
# hook (HOOK.COM, built from fault_hook.asm), calls dos_prepare in an empty folder, runs
# RUN.BAT there in its emulator (the batch ends by writing DONE.TXT), brings the folder's
# files back and calls dos_check.
#
# Each case runs in a folder of its own, named by its ID, from RUN.BAT's one COMMAND /C,
# whose output goes to ALL.OUT: each case's messages and exit status come out there
# between marker lines. One redirection for the whole batch, not one a case: DOSBox-X (as
# the emulators package builds it) used to lose a redirection's file now and then
# (dosbox-x.js says why, and how it is kept from it).
#
# CASES.BAT loads the hook first, and runs it again before every case, with the case's
# plan or none: so every case also finds memory that the last program filled (a FCW.COM
# that leaves its static storage as it found it fails them all), and has each handle
# FCW.COM opened checked for its close.

# What DOS has of the tags of the tables. Names are DOS's: capitals on the host, \ between
# folders. Its messages are Shift_JIS with CR LF.
runner_tags="second emptyarg dir devname lock"
separator='\'
upper_names=yes
encoding=shift_jis crlf=yes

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

# The cases only DOS can show: the command tail as DOS hands it over, and the hook's
# other plans (another DOS version, the device bit, critical errors, SHARE).
#   ID | hook plan | files before | command tail | status | messages | files after
# as in cases.txt; the command tail is taken whole, with the escapes of the tables, and
# / in it is DOS's \ as in the messages.
dos_own_cases() {
    cat <<'CASES'
# Blanks and tabs split the tail; double quotes group blanks and are removed (a quote
# that ends an argument before a blank ends it there).
TAB      |                        | TABBED.3d=sample   | TABBED\x09EXTRA  | 0 | M1 - M4 TABBED.3d M5 60 M7 2 M8 60 M9 -   | TABBED.3d=turned
QUOTES   |                        | QUOTED.3d=sample   | QU"OT"ED         | 0 | M1 - M4 QUOTED.3d M5 60 M7 2 M8 60 M9 -   | QUOTED.3d=turned
QUOTEEND |                        | CLOSED.3d=sample   | "CL"OSED EXTRA   | 0 | M1 - M4 CLOSED.3d M5 60 M7 2 M8 60 M9 -   | CLOSED.3d=turned
# The longest command tail: 126 characters and the CR, the 127 bytes of the program
# segment prefix that DOS has for it. The name comes last (the blank before it ends the
# padding of 118).
LONGTAIL |                        | TAIL.3D=sample     | < *118>TAIL.3D   | 0 | M1 - M4 TAIL.3D M5 60 M7 2 M8 60 M9 -     | TAIL.3D=turned
# Only the name keeps FCW.COM from opening NUL, in any folder, when DOS does not say it is a device.
NULNAME  | dev=0                  |                    | NUL              | 1 | M1 - M3 NUL.3d                            |
NULPATH  | dev=0                  | SUB=dir            | SUB/NUL          | 1 | M1 - M3 SUB/NUL.3d                        |
# A driver's device whose name FCW.COM does not know: refused once open, and closed.
DEVBIT   | dev=1                  | DEVBIT.3d=sample   | DEVBIT           | 1 | M1 - M3 DEVBIT.3d                         | DEVBIT.3d=sample
# Nor a handle that DOS cannot tell about (4400h fails).
IOCTLERR | fail=4400,1,6          | IOCTLERR.3d=sample | IOCTLERR         | 1 | M1 - M3 IOCTLERR.3d                       | IOCTLERR.3d=sample
# Another program writes to the file (SHARE) on DOS 3.0: an open that denies writers fails.
HELD3    | ver=3.00 hold=HELD3.3D | HELD3.3d=sample    | HELD3            | 1 | M1 - M3 HELD3.3d                          | HELD3.3d=sample
# DOS 2 knows no sharing modes, nor 68h.
DOS2     | ver=2.10 fail=68,1+,1  | DOS2.3d=sample     | DOS2             | 0 | M1 - M4 DOS2.3d M5 60 M7 2 M8 60 M9 -     | DOS2.3d=turned
# Before DOS 3.30 the file is committed by closing a duplicate, which must be closed, and
# whose failing close counts.
DUP      | ver=3.20 fail=68,1+,1  | DUP.3d=sample      | DUP              | 0 | M1 - M4 DUP.3d M5 60 M7 2 M8 60 M9 -      | DUP.3d=turned
DUPCLOSE | ver=3.20 fail=3E,1,5   | DUPCLOSE.3d=sample | DUPCLOSE         | 1 | M1 - M4 DUPCLOSE.3d M5 60 M7 2 M8 60 M10 - | DUPCLOSE.3d=sample
# Critical errors, where the user at the shell's prompt would answer Ignore (a write that
# looks done) or Abort (no messages): a write-protected floppy, a drive not ready once,
# and during the read.
WRITEPRO | crit=40,1+,0 ask=I     | WRITEPRO.3d=sample | WRITEPRO         | 1 | M1 - M4 WRITEPRO.3d M5 60 M7 2 M8 0 M11 - | WRITEPRO.3d=sample
NOTREADY | crit=40,1,2 ask=A      | NOTREADY.3d=sample | NOTREADY         | 1 | M1 - M4 NOTREADY.3d M5 60 M7 2 M8 0 M10 - | NOTREADY.3d=sample
READCRIT | crit=3F,1,2 ask=A      | READCRIT.3d=sample | READCRIT         | 1 | M1 - M4 READCRIT.3d M5 0 M6 -             | READCRIT.3d=sample
CASES
}

# Folders that hold no file are made by DOS itself, in RUN.BAT (not every emulator takes
# empty ones in, and a folder made twice has DOSBox-X write to its console, where it may
# stop); another program holding a file is the hook's hold.
make_dir() {
    local path=$c_id part
    local -a parts
    mkdir -p "$1"
    IFS=/ read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        path+="\\$part"
        dos_dirs+=("$path")
    done
}
hold_file() { dos_plan+=" hold=$1"; }

# dos_list: the cases of the batch for next_case: the table's, the fault cases of
# [hook], and the own cases above.
dos_list() {
    load_table cases faults:hook own:- < <(dos_own_cases)
}

# dos_fields: for the case of next_case, its command tail into tail, and for a fault case
# the model's file on the host into model_file (model_name is the name the tail gives).
dos_fields() {
    local arg
    model_file= tail=
    case $c_kind in
    case)
        for arg in "${c_argv[@]}"; do
            tail+=${tail:+ }${arg:-'""'}
        done
        ;;
    fault)
        model_file=$c_id.3D tail=$model_name
        [ "$c_status" = signal ] && c_status=1 # a Ctrl+C that waited ends the run with 1
        ;;
    own) tail=$c_tail ;;
    esac
}

# dos_prepare: the cases' folders and files, HOOK.COM, CASES.BAT and RUN.BAT, in the
# current folder.
dos_prepare() {
    local here=$PWD dir
    local -a batch=("@ECHO OFF" "C:\\HOOK") made=()
    dos_dirs=()
    cp "$hook_com" HOOK.COM
    dos_list
    while next_case; do
        dos_fields
        mkdir -p "$c_id" && cd "$c_id" || exit 1
        dos_plan=$plan
        make_files
        [ "$c_kind" = fault ] && cp "$fixtures/$c_model" "$model_file"
        cd "$here" || exit 1
        dos_dirs=("$c_id" "${dos_dirs[@]}")
        # Between the hook and FCW.COM the shell runs commands of its own: the plan's
        # counts must see FCW.COM's calls alone all the same.
        batch+=("ECHO @@CASE $c_id" "CD \\$c_id" "C:\\HOOK $dos_plan" "IF ERRORLEVEL 1 ECHO @@HOOK FAILED"
                "C:\\FCW $tail" "IF ERRORLEVEL 1 ECHO @@STATUS 1" "IF NOT ERRORLEVEL 1 ECHO @@STATUS 0" "CD \\")
    done
    printf '%s\r\n' "${batch[@]}" >CASES.BAT
    for dir in "${dos_dirs[@]}"; do
        [ -z "$(find "${dir//\\//}" -type f -print -quit)" ] && made+=("MD $dir")
    done
    for dir in "${made[@]}"; do
        dir=${dir#MD }
        rm -rf "${dir//\\//}"
    done
    printf '%s\r\n' "@ECHO OFF" "${made[@]}" "COMMAND /C CASES.BAT > ALL.OUT" "ECHO done> DONE.TXT" >RUN.BAT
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
    local label=$1 here=$PWD status
    check "$label: the batch ran to its end" test -e DONE.TXT
    dos_split
    dos_list
    while next_case; do
        dos_fields
        status=$(tr -d ' \r\n' <"$c_id.ST" 2>/dev/null)
        # (An emulator brings back files, not the folders that hold none.)
        mkdir -p "$c_id" && cd "$c_id" || exit 1
        check_case "$label $c_id" "$here/$c_id.OUT" "$status"
        cd "$here" || exit 1
    done
}
