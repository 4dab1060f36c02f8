# Shared by the end-to-end suites: the expected messages, checks, record builders and
# fixtures, and the cases of the case tables as tests/tables.py gives them. Source it; set
# encoding (utf-8 or shift_jis) and crlf (yes or no) before expect_output and load_table.
passed=0 failed=0
encoding=${encoding:-utf-8}
crlf=${crlf:-no}

# The case tables' program, run by the system's Python 3 (pyenv's shims take ten times as
# long to start).
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python3=/usr/bin/python3
[ -x "$python3" ] || python3=python3
tables=("$python3" "$tests_dir/tables.py")

# The messages as the user reads them, M1 to M12, as printf formats (%s and %u are both
# filled with printf's %s). Their one copy is the table program's.
mapfile -d '' -t message_texts < <("${tables[@]}" messages)
if [ ${#message_texts[@]} != 12 ]; then
    echo "FAIL: tests/tables.py gives no messages"
    exit 1
fi
M1=${message_texts[0]} M2=${message_texts[1]} M3=${message_texts[2]} M4=${message_texts[3]}
M5=${message_texts[4]} M6=${message_texts[5]} M7=${message_texts[6]} M8=${message_texts[7]}
M9=${message_texts[8]} M10=${message_texts[9]} M11=${message_texts[10]} M12=${message_texts[11]}

# expect_output FILE FORMAT ARG FORMAT ARG ...: the console text a run must print.
expect_output() {
    local out=$1; shift
    : >"$out.utf8"
    while [ $# -gt 0 ]; do
        # shellcheck disable=SC2059
        printf -- "$1" "${2:-}" >>"$out.utf8"
        shift 2
    done
    if [ "$encoding" = shift_jis ]; then
        iconv -f UTF-8 -t CP932 "$out.utf8" >"$out.enc"
    else
        cp "$out.utf8" "$out.enc"
    fi
    if [ "$crlf" = yes ]; then
        sed 's/$/\r/' "$out.enc" >"$out"
    else
        cp "$out.enc" "$out"
    fi
    rm -f "$out.utf8" "$out.enc"
}

check() { # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
    fi
}

# le16 VALUE: two little-endian bytes as printf %b escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
# rec KIND V0 V1 V2: one record; words 4 and 5 carry a fixed pattern.
rec() { printf '%b' "$(le16 "$2")$(le16 "$3")$(le16 "$4")$(le16 "$1")$(le16 0x1234)$(le16 0xBEEF)"; }
S=0x0053 P=0x0050 L=0x004C

# A small model and the same model turned over.
sample() { rec $P 10 20 30; rec $S 1 -2 0; rec $L 0 1 0; rec $S -32768 32767 -1; rec $P -5 -6 -7; }
sample_turned() { rec $P 10 20 30; rec $S -1 2 0; rec $L 0 1 0; rec $S -32768 -32767 1; rec $P -5 -6 -7; }

# enter_scratch: a folder of the suite's own (work), removed when the suite ends (after
# the steps at_exit adds, the last first), holding the fixtures (fixtures/NAME, from
# make_fixtures) and the sample model and its turned form (sample.bin, turned.bin); the
# suite runs in it.
exit_steps=()
at_exit() { exit_steps+=("$1"); }
leave_scratch() {
    local i
    for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do
        eval "${exit_steps[i]}"
    done
    rm -rf "$work"
}
enter_scratch() {
    work=$(mktemp -d)
    chmod 755 "$work" # open to the user a test drops to
    trap leave_scratch EXIT
    cd "$work" || exit 1
    fixtures=$work/fixtures
    make_fixtures "$fixtures"
    cp "$fixtures/sample" sample.bin
    cp "$fixtures/turned" turned.bin
}

# preload_copy LIBRARY: preloaded, a copy of LIBRARY that LD_PRELOAD takes whole, in a
# folder of /tmp of its own (removed at exit). LD_PRELOAD splits its value at spaces and
# colons, which the folder of a clone may hold.
preload_copy() {
    local folder
    folder=$(mktemp -d /tmp/fcw-preload.XXXXXX) || return 1
    at_exit "rm -rf '$folder'"
    cp "$1" "$folder/${1##*/}" || return 1
    preloaded=$folder/${1##*/}
}

same() { cmp -s "$1" "$2"; }
is() { [ "$1" = "$2" ]; }
not() { ! "$@"; }

# repeat FILE COUNT: COUNT copies of FILE, built by doubling.
repeat() {
    local n=$2 part
    part=$(mktemp)
    cp "$1" "$part"
    while [ "$n" -gt 0 ]; do
        [ $((n & 1)) = 1 ] && cat "$part"
        cat "$part" "$part" >"$part.next" && mv "$part.next" "$part"
        n=$((n >> 1))
    done
    rm -f "$part"
}

# make_fixtures DIR: the model files that the case tables name (cases.txt lists them), in DIR.
make_fixtures() {
    local d=$1
    mkdir -p "$d"
    sample >"$d/sample"
    sample_turned >"$d/turned"
    { rec $P 1 1 1; rec $S -32768 32767 0; } >"$d/one"
    { rec $P 1 1 1; rec $S -32768 -32767 0; } >"$d/one-turned"
    : >"$d/empty"
    rec $S 1 2 3 | head -c 1 >"$d/odd1"
    rec $S 1 2 3 | head -c 11 >"$d/odd11"
    repeat "$d/sample" 800 >"$d/big"
    repeat "$d/turned" 800 >"$d/big-turned"
    { cat "$d/big"; rec 0x7A7A 1 1 1; } >"$d/over"
    { cat "$d/big-turned"; rec 0x7A7A 1 1 1; } >"$d/over-turned"
    { cat "$d/big"; repeat "$d/sample" 400; } >"$d/huge"
    { cat "$d/big-turned"; repeat "$d/sample" 400; } >"$d/huge-turned"
    { rec $S 1 2 3; rec $S 4 5 6; rec 0x0153 7 8 9; rec $S 1 1 1; } >"$d/bad"
    { rec $S 1 2 3; rec $S 4 5 6; rec 0x0073 7 8 9; } >"$d/bad-lower"
    { head -c 20000 "$d/big-turned"; tail -c +20001 "$d/big"; } >"$d/part20000"
}

# The case tables: cases.txt (the end-to-end cases) and faults.txt (the fault cases and
# each injector's mapping), beside this file; their headers give the format. tables.py
# reads and checks them and gives a runner its cases. A runner sets runner_tags (what its
# platform has), screen_tags (what a run on a screen adds), and where they differ from
# these, separator (/), upper_names (no: DOS makes names capitals), screen_encoding and
# screen_crlf (as encoding and crlf), before it loads them.
old_time='2001-02-03 04:05:06'
is_old() { [ "$(stat -c %Y "$1")" = "$(date -d "$old_time" +%s)" ]; }
runner_tags=${runner_tags:-}
screen_tags=${screen_tags:-}
separator=${separator:-/}
upper_names=${upper_names:-no}

# load_table [--model PATTERN] SOURCE...: the cases of each SOURCE that the runner has the
# tags for (cases: cases.txt's; faults:SECTION: faults.txt's that the injector SECTION
# makes; own:-: the runner's own, from standard input), as the runner wants them, for
# next_case. PATTERN names a fault case's model ({id}.3d, {plan} the injector's plan).
# Tables that do not read stop the suite.
load_table() {
    local listed
    local -a options=(--tags "$runner_tags" --screen-tags "$screen_tags" --separator "$separator"
                      --encoding "$encoding" --crlf "$crlf" --screen-encoding "${screen_encoding:-}"
                      --screen-crlf "${screen_crlf:-}")
    [ "$upper_names" = yes ] && options+=(--upper-names)
    [ -n "${fixtures:-}" ] && options+=(--fixtures "$fixtures")
    listed=$(mktemp) || exit 1
    if ! "${tables[@]}" stream "${options[@]}" "$@" >"$listed"; then
        rm -f "$listed"
        echo "FAIL: the case tables do not read (tests/tables.py stream $*)"
        exit 1
    fi
    mapfile -d '' -t table <"$listed"
    rm -f "$listed"
    table_at=0
}
rewind_table() { table_at=0; }

# next_case: the next case of load_table into c_kind (case, fault or own), c_id, c_tags,
# c_status (a number, or signal), c_want (what it must print), c_argv (its arguments, with
# the runner's separator), c_tail (an own case's command tail), c_make and c_check (its
# files before and after, for make_files and check_files; a fault case's model is
# checked as the file model_name names on the host); for a fault case c_faults, plan (the
# injector's), c_model (the fixture it starts as), model_name (its name in the run, the *
# of its messages) and c_after (the fixture it ends as, or -). False after the last.
next_case() {
    local entry
    c_kind= c_id= c_tags= c_status= c_want= c_tail= c_faults= c_model= c_after= plan=
    model_name=
    c_argv=() c_make=() c_check=()
    [ "$table_at" -lt "${#table[@]}" ] || return 1
    while [ "$table_at" -lt "${#table[@]}" ]; do
        entry=${table[table_at]}
        table_at=$((table_at + 1))
        case $entry in
        '') return 0 ;;
        kind=*) c_kind=${entry#*=} ;;
        id=*) c_id=${entry#*=} ;;
        tags=*) c_tags=${entry#*=} ;;
        status=*) c_status=${entry#*=} ;;
        want=*) c_want=${entry#*=} ;;
        arg=*) c_argv+=("${entry#*=}") ;;
        tail=*) c_tail=${entry#*=} ;;
        faults=*) c_faults=${entry#*=} ;;
        plan=*) plan=${entry#*=} ;;
        model=*) c_model=${entry#*=} ;;
        name=*) model_name=${entry#*=} ;;
        after=*) c_after=${entry#*=} ;;
        make=*) c_make+=("${entry#*=}") ;;
        check=*) c_check+=("${entry#*=}") ;;
        *) echo "FAIL: tests/tables.py gave the field ${entry%%=*}"; exit 1 ;;
        esac
    done
}

# seed_faults SECTION DIR: for each case of faults.txt that the runner has the tags of and
# SECTION a plan for, its model copied into DIR as PLAN-ID.3d (a file system that plays
# faults by a file's name, up to the first - or ., plays them on it); those cases are
# then next_case's, from the first.
seed_faults() {
    load_table --model '{plan}-{id}.3d' "faults:$1"
    while next_case; do
        cp "$fixtures/$c_model" "$2/$model_name"
    done
    rewind_table
}

# holds FILE FIXTURE: FILE has the bytes of the fixture, read to its end (not to the size
# a file system reports).
holds() {
    dd if="$1" bs=64k status=none | cmp -s - "$fixtures/$2"
}

# make_files: the case's files before (c_make) in the current folder. Folders are made by
# make_dir NAME and +held by hold_file NAME, which a runner may define (release_files ends
# the holds).
make_dir() { mkdir -p "$1"; }
hold_file() { echo "FAIL: this runner cannot hold $1"; exit 1; }
release_files() { :; }
make_files() {
    local entry what marks name mark
    for entry in "${c_make[@]}"; do
        what=${entry%% *} entry=${entry#* }
        marks=${entry%% *} name=${entry#* }
        [[ $name == */* ]] && make_dir "${name%/*}"
        case $what in
        dir) make_dir "$name" ;;
        fifo) mkfifo "$name" ;;
        link:*) ln -s "${what#link:}" "$name" ;;
        *) cp "$fixtures/$what" "$name" ;;
        esac
        [ "$marks" = - ] && continue
        for mark in ${marks//+/ }; do
            case $mark in
            old) touch -h -d "$old_time" "$name" ;;
            ro) chmod 444 "$name" ;;
            held) hold_file "$name" ;;
            esac
        done
    done
}

# check_files LABEL: the case's files after (c_check) in the current folder; their times
# where the runner has the tag mtime (the table program leaves the marks out elsewhere).
check_files() {
    local label=$1 entry what marks item name mark
    for entry in "${c_check[@]}"; do
        what=${entry%% *} entry=${entry#* }
        marks=${entry%% *} entry=${entry#* }
        item=${entry%% *} name=${entry#* }
        if [ "$what" = none ]; then
            check "$label: no $item" not test -e "$name" -o -L "$name"
        else
            check "$label: $item as $what" holds "$name" "$what"
        fi
        [ "$marks" = - ] && continue
        for mark in ${marks//+/ }; do
            case $mark in
            old) check "$label: $item keeps its time" is_old "$name" ;;
            new) check "$label: $item written" not is_old "$name" ;;
            esac
        done
    done
}

# want_output FILE: what the case must print, into FILE.
want_output() { printf '%s' "$c_want" >"$1"; }

# check_case LABEL OUT STATUS [WANT]: the output (the file OUT), the status and the files
# after of the case of next_case, in the current folder; WANT in place of the row's
# status.
check_case() {
    local label=$1 want=${4:-$c_status}
    want_output "$work/want.out"
    check "$label: messages" same "$2" "$work/want.out"
    check "$label: status $want" is "$3" "$want"
    check_files "$label"
}

# run_cases [LABEL]: every case of cases.txt that the runner has the tags for, each in a
# folder of its own (cases/ID): its files made, the tool run by run_case ARGS... (the
# runner's: the output into the file out, the exit status into status), the holds
# released, then its output, status and files checked.
run_cases() {
    local label=${1:+$1 }
    load_table cases
    while next_case; do
        mkdir -p "$work/cases/$c_id" && cd "$work/cases/$c_id" || exit 1
        make_files
        run_case "${c_argv[@]}"
        release_files
        check_case "$label$c_id" out "$status"
        cd "$work" || exit 1
    done
}

# summary NAME: the closing line, and the status of the suite.
summary() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
