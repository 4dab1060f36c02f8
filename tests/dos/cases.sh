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
# plan or none: so every case also finds memory that the last program filled with the
# pattern AAh (FCW.COM clears none of its storage, and a variable that had to start at 0
# and does not fails them), and has each handle FCW.COM opened checked for its close.
#
# The emulators' shells put the console back as standard output after a command that
# redirects its own (they take it for what it was): from the first case whose command
# tail redirects, every line of the batch appends to MORE.OUT itself, which follows
# ALL.OUT. (Not to ALL.OUT: DOSBox writes out what it keeps of that file's first handle
# only when the batch ends, over what was appended meanwhile.)

# What DOS has of the tags of the tables. Names are DOS's: capitals on the host, \ between
# folders. Its messages are Shift_JIS with CR LF.
runner_tags="second emptyarg dir devname lock"
separator='\'
upper_names=yes
encoding=shift_jis crlf=yes
# Whether the emulator keeps the host's dates of the files (see dates below).
dos_dates=${dos_dates:-no}

# dosbox BATCH [CYCLES]: runs BATCH of the current folder in DOSBox (a 386, headless,
# silent; CYCLES "max" unless given, or "fixed N"), the folder as drive C: and as drive D:,
# for at most two minutes. Returns DOSBox's status: not 0 when it hung.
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
        "$(type -P dosbox)" -conf dosbox.conf -c "mount c \"$PWD\"" -c "mount d \"$PWD\"" -c "c:" -c "$1" >dosbox.log 2>&1
}

# The cases only DOS can show: the command tail as DOS hands it over, the hook's other
# plans (another DOS version, the device bit, critical errors, SHARE), standard output
# redirected to the model and to other files, and too little memory.
#   ID | plan | files before | command tail | status | messages | files after
# as in cases.txt; the command tail is taken whole, with the escapes of the tables, and
# / in it is DOS's \ as in the messages. The plan is the hook's, and words of the runner:
# low=P, which has LOW.COM (low_memory.asm) leave FCW.COM P paragraphs first (a number,
# or need, the paragraphs its storage takes, __end of its map, or stack, those up to the
# end of its stack, and a difference); out=FILE, where the messages are looked for: what
# the run added to FILE of the case's folder (after the fixture it held before, if any),
# the batch's own output then showing nothing for the case; and dates, a case that only
# an emulator that keeps the host's dates of the files it is given can show (DOSBox-X
# dates them all alike, and sets none).
dos_own_cases() {
    cat <<'CASES'
# Blanks and tabs split the tail; double quotes group blanks and are removed (a quote
# that ends an argument before a blank ends it there).
TAB      |                        | TABBED.3d=sample   | TABBED\x09EXTRA  | 0 | M1 - M4 TABBED.3d M5 60 M7 2 M8 60 M9 -   | TABBED.3d=turned
QUOTES   |                        | QUOTED.3d=sample   | QU"OT"ED         | 0 | M1 - M4 QUOTED.3d M5 60 M7 2 M8 60 M9 -   | QUOTED.3d=turned
QUOTEEND |                        | CLOSED.3d=sample   | "CL"OSED EXTRA   | 0 | M1 - M4 CLOSED.3d M5 60 M7 2 M8 60 M9 -   | CLOSED.3d=turned
QUOTEBL  |                        |                    | "NO SUCH"        | 1 | M1 - M3 NO\x20SUCH.3d                     |
# A name's control bytes are written as they are: DOS's console is no terminal that acts on them.
CTLDEL   |                        |                    | A\x7fB           | 1 | M1 - M3 A\x7fB.3d                         |
# The longest command tail: 126 characters and the CR, the 127 bytes of the program
# segment prefix that DOS has for it. The name comes last (the blank before it ends the
# padding of 118).
LONGTAIL |                        | TAIL.3D=sample     | < *118>TAIL.3D   | 0 | M1 - M4 TAIL.3D M5 60 M7 2 M8 60 M9 -     | TAIL.3D=turned
# Only the name keeps FCW.COM from opening NUL, in any folder, when DOS does not say it is a device.
NULNAME  | dev=0                  |                    | NUL              | 1 | M1 - M3 NUL.3d                            |
NULPATH  | dev=0                  | SUB=dir            | SUB/NUL          | 1 | M1 - M3 SUB/NUL.3d                        |
NULLOW   | dev=0                  |                    | nul              | 1 | M1 - M3 nul.3d                            |
# A name that only begins like a device's is a file.
PREFIX   |                        | CO.3d=sample       | CO               | 0 | M1 - M4 CO.3d M5 60 M7 2 M8 60 M9 -       | CO.3d=turned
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
# The rewind before the write-back fails (the second 4200h on the model: the first puts
# it back where it was after its size was asked): nothing is written.
REWIND   | fail=4200,2,6          | REWIND.3d=sample   | REWIND           | 1 | M1 - M4 REWIND.3d M5 60 M7 2 M8 0         | REWIND.3d=sample
# Critical errors, where the user at the shell's prompt would answer Ignore (a write that
# looks done) or Abort (no messages): a write-protected floppy, a drive not ready once,
# and during the read.
WRITEPRO | crit=40,1+,0 ask=I     | WRITEPRO.3d=sample | WRITEPRO         | 1 | M1 - M4 WRITEPRO.3d M5 60 M7 2 M8 0 M11 - | WRITEPRO.3d=sample
NOTREADY | crit=40,1,2 ask=A      | NOTREADY.3d=sample | NOTREADY         | 1 | M1 - M4 NOTREADY.3d M5 60 M7 2 M8 0 M10 - | NOTREADY.3d=sample
READCRIT | crit=3F,1,2 ask=A      | READCRIT.3d=sample | READCRIT         | 1 | M1 - M4 READCRIT.3d M5 0 M6 -             | READCRIT.3d=sample
# DOS 3.00 takes a critical-error handler too.
CRIT300  | ver=3.00 crit=40,1+,0 ask=I | CRIT300.3d=sample | CRIT300    | 1 | M1 - M4 CRIT300.3d M5 60 M7 2 M8 0 M11 -  | CRIT300.3d=sample
# Standard output the model (DOS tells no file's identity: a file of the model's drive,
# size, date and time is taken for it): the banner and message 3 go to standard error
# (the hook's err= file here, where out= has the case's messages looked for), or nowhere
# when that is the model too; the file is left.
SELF     | err=ERR.TXT out=ERR.TXT | SELF.3d=sample+old | SELF >> SELF.3D | 1 | M1 - M3 SELF.3d | SELF.3d=sample+old
SELFERR  | err=SELF.3D  | SELF.3d=sample+old | SELF >> SELF.3D | 1 |                          | SELF.3d=sample+old
# The model held by another program (SHARE, as the shell's own handle may hold it) is
# not opened, and is found by its name instead.
SELFHELD | err=ERR.TXT hold=HELD.3D out=ERR.TXT | HELD.3d=sample+old | HELD >> HELD.3D | 1 | M1 - M3 HELD.3d | HELD.3d=sample+old
# A copy that kept the model's time is taken for it too, held or not: only the messages
# move to standard error.
COPY     | err=ERR.TXT out=ERR.TXT | COPY.3d=sample+old TWIN.3D=sample+old | COPY >> TWIN.3D | 1 | M1 - M3 COPY.3d | COPY.3d=sample+old TWIN.3D=sample+old
COPYHELD | err=ERR.TXT hold=COPYHELD.3D out=ERR.TXT | COPYHELD.3d=sample+old TWIN.3D=sample+old | COPYHELD >> TWIN.3D | 1 | M1 - M3 COPYHELD.3d | COPYHELD.3d=sample+old TWIN.3D=sample+old
# Any other file gets the messages, byte for byte: a new one; one of the model's size
# but another time; one of its time but another size; the same copy on another drive
# (D: is the same folder as C:); and when the open is refused, another file of the name.
OTHER    | out=OUT.TXT | OTHER.3d=sample+old | OTHER >> OUT.TXT | 0 | M1 - M4 OTHER.3d M5 60 M7 2 M8 60 M9 - | OTHER.3d=turned
NEWTIME  | dates out=TWIN.3D | NEWTIME.3d=sample+old TWIN.3D=sample | NEWTIME >> TWIN.3D | 0 | M1 - M4 NEWTIME.3d M5 60 M7 2 M8 60 M9 - | NEWTIME.3d=turned
NEWSIZE  | out=TWIN.3D | NEWSIZE.3d=sample+old TWIN.3D=one+old | NEWSIZE >> TWIN.3D | 0 | M1 - M4 NEWSIZE.3d M5 60 M7 2 M8 60 M9 - | NEWSIZE.3d=turned
DRIVE    | out=TWIN.3D | DRIVE.3d=sample+old TWIN.3D=sample+old | DRIVE >> D:/DRIVE/TWIN.3D | 0 | M1 - M4 DRIVE.3d M5 60 M7 2 M8 60 M9 - | DRIVE.3d=turned
# A model that DOS tells too little of (5700h fails) is taken for standard output.
UNTOLD   | fail=5700,1,6 err=ERR.TXT out=ERR.TXT | UNTOLD.3d=sample | UNTOLD | 1 | M1 - M3 UNTOLD.3d | UNTOLD.3d=sample
# Standard output a device (NUL): no file of the model's.
DEVOUT   | err=ERR.TXT out=ERR.TXT | DEVOUT.3d=sample+old | DEVOUT > NUL | 0 |  | DEVOUT.3d=turned
HELDOUT  | hold=HELDOUT.3D out=OUT.TXT | HELDOUT.3d=sample+old | HELDOUT >> OUT.TXT | 1 | M1 - M3 HELDOUT.3d | HELDOUT.3d=sample+old
# Too little memory: message 12 and status 1 before anything else is written, the file
# untouched; from the paragraphs its storage takes on, a normal run. Standard output is a
# file here, which may be the model (FCW.COM has no room to look at the name), so message
# 12 goes to standard error; to standard output where that is a device (the hook's
# dev=1). Below the stack's end no message can be printed. The sizes of the findings:
# 30 to 52 KB read a garbage name, 53 KB called a sound model corrupt, 48 to 50 KB hung
# a PC-98.
MEM64K   | low=4096               | MEM64K.3d=big   | MEM64K   | 0 | M1 - M4 MEM64K.3d M5 48000 M7 1600 M8 48000 M9 -   | MEM64K.3d=big-turned
MEMNEED  | low=need               | MEMNEED.3d=big  | MEMNEED  | 0 | M1 - M4 MEMNEED.3d M5 48000 M7 1600 M8 48000 M9 -  | MEMNEED.3d=big-turned
MEMLESS  | low=need-1 err=ERR.TXT out=ERR.TXT | MEMLESS.3d=big  | MEMLESS  | 1 | M1 - M12 - | MEMLESS.3d=big
MEM53K   | low=3392 err=ERR.TXT out=ERR.TXT | MEM53K.3d=big   | MEM53K   | 1 | M1 - M12 - | MEM53K.3d=big
MEM50K   | low=3200 err=ERR.TXT out=ERR.TXT | MEM50K.3d=big   | MEM50K   | 1 | M1 - M12 - | MEM50K.3d=big
MEM48K   | low=3072 dev=1         | MEM48K.3d=big   | MEM48K   | 1 | M1 - M12 -                                         | MEM48K.3d=big
MEM30K   | low=1920 err=ERR.TXT out=ERR.TXT | MEM30K.3d=big   | MEM30K   | 1 | M1 - M12 - | MEM30K.3d=big
MEMSTACK | low=stack err=ERR.TXT out=ERR.TXT | MEMSTACK.3d=big | MEMSTACK | 1 | M1 - M12 - | MEMSTACK.3d=big
MEMTINY  | low=stack-1 err=ERR.TXT out=ERR.TXT | MEMTINY.3d=big | MEMTINY  | 1 |  | MEMTINY.3d=big
MEMBACK  | low=0                  | MEMBACK.3d=big  | MEMBACK  | 0 | M1 - M4 MEMBACK.3d M5 48000 M7 1600 M8 48000 M9 -  | MEMBACK.3d=big-turned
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
# [hook], and the own cases above (those of dates where the emulator keeps them).
dos_list() {
    local dates='^[^|]*\|[^|]*[[:space:]]dates[[:space:]|]'
    [ "$dos_dates" = yes ] && dates='^$.'
    load_table cases faults:hook own:- < <(dos_own_cases | grep -E -v "$dates")
}

# dos_fields: for the case of next_case, its command tail into tail, and for a fault case
# the model's file on the host into model_file (model_name is the name the tail gives);
# for an own case the hook's plan into dos_plan, low= into low (none: empty), out= into
# out.
dos_fields() {
    local arg word
    local -a words
    model_file= tail= low= out= dos_plan=$plan
    if [ "$c_kind" = own ]; then
        dos_plan=
        read -r -a words <<<"$plan"
        for word in "${words[@]}"; do
            case $word in
            dates) ;;
            low=*) dos_low "${word#low=}" ;;
            out=*) out=${word#out=} ;;
            *) dos_plan+=${dos_plan:+ }$word ;;
            esac
        done
    fi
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

# map_symbol NAME: NAME's address in FCW.COM's map, in hex. A line is the module (its
# path, which may hold spaces), the symbol, its segment, its address and its flags.
map_symbol() {
    awk -v name="$1" '{ for (i = 2; i + 2 <= NF; i++) if ($i == name) { print $(i + 2); exit } }' "$com_map"
}

# dos_low P: the paragraphs of a plan's low=P, into low: a number, or need or stack and a
# difference (+N, -N), from FCW.COM's map ($com_map) and entry.asm's stack.
dos_low() {
    local base=${1%%[-+]*} rest=${1#"${1%%[-+]*}"} end stack_area stack_size
    case $base in
    need)
        end=$(map_symbol __end)
        low=$(((16#$end + 15) / 16))
        ;;
    stack)
        stack_area=$(map_symbol stack_area)
        stack_size=$(sed -n 's/^%define stack_size //p' "$tests_dir/../platform/dos/entry.asm")
        low=$(((16#$stack_area + stack_size + 15) / 16))
        ;;
    *) low=$base ;;
    esac
    low=$((low ${rest:+$rest}))
}

# dos_prepare: the cases' folders and files, HOOK.COM, LOW.COM, CASES.BAT and RUN.BAT, in
# the current folder.
dos_prepare() {
    local here=$PWD dir appended= command low_cases=0
    local -a batch=("@ECHO OFF" "C:\\HOOK") made=() lines after
    dos_dirs=()
    cp "$hook_com" HOOK.COM
    cp "$low_com" LOW.COM
    dos_list
    while next_case; do
        dos_fields
        mkdir -p "$c_id" && cd "$c_id" || exit 1
        make_files
        [ "$c_kind" = fault ] && cp "$fixtures/$c_model" "$model_file"
        cd "$here" || exit 1
        dos_dirs=("$c_id" "${dos_dirs[@]}")
        lines=() after=("IF ERRORLEVEL 1 ECHO @@STATUS 1" "IF NOT ERRORLEVEL 1 ECHO @@STATUS 0")
        # (LOW 0 gives the memory back: there is no size to check then.) After the run,
        # LOW ! checks that FCW.COM wrote nothing beyond its memory, before the status,
        # which the batch keeps by where it jumps.
        if [ -n "$low" ]; then
            lines+=("C:\\LOW $low" "IF ERRORLEVEL 1 ECHO @@LOW FAILED")
        fi
        if [ -n "$low" ] && [ "$low" != 0 ]; then
            low_cases=$((low_cases + 1))
            lines+=("C:\\LOW =$low" "IF ERRORLEVEL 1 ECHO @@LOW FAILED")
            after=("IF ERRORLEVEL 1 GOTO F$low_cases" "C:\\LOW !" "ECHO @@STATUS 0" "GOTO E$low_cases"
                   ":F$low_cases" "C:\\LOW !" "ECHO @@STATUS 1" ":E$low_cases")
        fi
        [[ $tail == *'>'* ]] && appended=">> C:\\MORE.OUT"
        # Between the hook and FCW.COM the shell runs commands of its own: the plan's
        # counts must see FCW.COM's calls alone all the same.
        command="C:\\FCW $tail"
        [[ $tail == *'>'* ]] || command+=$appended
        lines=("ECHO @@CASE $c_id" "CD \\$c_id" "${lines[@]}" "C:\\HOOK $dos_plan" "IF ERRORLEVEL 1 ECHO @@HOOK FAILED"
               "$command" "${after[@]}" "CD \\")
        for command in "${lines[@]}"; do
            # (FCW's own line has had its redirection already.)
            [[ $command == "C:\\FCW "* || $command == "CD "* || $command == *GOTO* || $command == :* ]] ||
                command+=$appended
            batch+=("$command")
        done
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

# dos_split: ALL.OUT and MORE.OUT into ID.OUT (a case's messages) and ID.ST (its status)
# for each case.
dos_split() {
    perl -e '
        local $/; my $all = <STDIN>;
        while ($all =~ /\@\@CASE (\w+)\r\n(.*?)\@\@STATUS (\d)\r\n/gs) {
            open(my $out, ">", "$1.OUT") or die; binmode $out; print $out $2; close $out;
            open(my $st, ">", "$1.ST") or die; print $st "$3\n"; close $st;
        }' < <(cat ALL.OUT MORE.OUT 2>/dev/null)
}

# dos_written FILE: what a case added to FILE of its folder: all of it, or what follows
# the fixture it held before the case (which it must still begin with).
dos_written() {
    local entry what skip=0
    for entry in "${c_make[@]}"; do
        what=${entry%% *} entry=${entry#* }
        [ "${entry#* }" = "$1" ] || continue
        skip=$(stat -c %s "$fixtures/$what")
        cmp -s -n "$skip" "$1" "$fixtures/$what" || echo "(not the fixture $what before)"
    done
    [ -e "$1" ] && tail -c +$((skip + 1)) "$1"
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
        if [ -n "$out" ]; then
            check "$label $c_id: nothing on the batch's output" same "$here/$c_id.OUT" /dev/null
            dos_written "${out^^}" >"$work/written"
            check_case "$label $c_id" "$work/written" "$status"
        else
            check_case "$label $c_id" "$here/$c_id.OUT" "$status"
        fi
        cd "$here" || exit 1
    done
}
