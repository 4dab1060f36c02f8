# Shared by the end-to-end suites: the expected messages, checks, record builders and
# fixtures, and the reading of the case tables. Source it; set encoding (utf-8 or
# shift_jis) and crlf (yes or no) before expect_output.
passed=0 failed=0
encoding=${encoding:-utf-8}
crlf=${crlf:-no}

# The messages as the user reads them; %s and %u are both filled with printf's %s.
M1='Facewend Version 0.00   Quarn用の.3Dデータのポリゴンを表裏反転します.\n\n'
M2='使い方 : FCW <filename>[.3d]\n'
M3="エラー : ファイル '%s' をオープンできません.\n"
M4="ファイル '%s' を処理します.\n"
M5='%s バイト読み込みました.\n'
M6='エラー: ファイルが壊れています.\n'
M7='%s 個のポリゴンを表裏反転しました.\n'
M8='%s バイト書き込みました.\n'
M9='成功しました.\n'
M10='ファイルを元に戻しました.\n'
M11='エラー: ファイルを元に戻せませんでした.\n'
M12='エラー : メモリが足りません.\n'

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
# each injector's mapping), beside this file; their headers give the format. A runner sets
# runner_tags (what its platform has), screen_tags (what a run on a screen adds), and
# where they differ from these, separator (/), upper_names (no: DOS makes names capitals),
# screen_encoding and screen_crlf (as encoding and crlf).
tests_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
old_time='2001-02-03 04:05:06'
is_old() { [ "$(stat -c %Y "$1")" = "$(date -d "$old_time" +%s)" ]; }
runner_tags=${runner_tags:-}
screen_tags=${screen_tags:-}
separator=${separator:-/}
upper_names=${upper_names:-no}
declare -A mappings=()

# trim_into VAR TEXT: TEXT without its leading and trailing blanks, into VAR.
trim_into() {
    local _t=$2
    _t=${_t#"${_t%%[![:space:]]*}"}
    _t=${_t%"${_t##*[![:space:]]}"}
    printf -v "$1" '%s' "$_t"
}

# unescape VAR TEXT: TEXT with the tables' escapes replaced, into VAR: \xHH a byte, \uHHHH
# a character in UTF-8, \\ a backslash, <C*N> N copies of the character C.
unescape() {
    local _ue_s=$2 _ue_f='' _ue_c _ue_n _ue_i
    local _ue_plain='^([^\\<]+)(.*)$' _ue_byte='^\\x([0-9A-Fa-f]{2})(.*)$' _ue_char='^\\u([0-9A-Fa-f]{4})(.*)$'
    local _ue_copies='^<(.)[*]([0-9]+)>(.*)$'
    while [ -n "$_ue_s" ]; do
        if [[ $_ue_s =~ $_ue_plain ]]; then
            _ue_f+=${BASH_REMATCH[1]} _ue_s=${BASH_REMATCH[2]}
        elif [[ $_ue_s =~ $_ue_byte ]]; then
            _ue_f+="\\x${BASH_REMATCH[1]}" _ue_s=${BASH_REMATCH[2]}
        elif [[ $_ue_s =~ $_ue_char ]]; then
            _ue_c=$((16#${BASH_REMATCH[1]})) _ue_s=${BASH_REMATCH[2]}
            if [ "$_ue_c" -lt 128 ]; then
                printf -v _ue_n '\\x%02x' "$_ue_c"
            elif [ "$_ue_c" -lt 2048 ]; then
                printf -v _ue_n '\\x%02x\\x%02x' $((0xC0 | _ue_c >> 6)) $((0x80 | (_ue_c & 63)))
            else
                printf -v _ue_n '\\x%02x\\x%02x\\x%02x' $((0xE0 | _ue_c >> 12)) $((0x80 | (_ue_c >> 6 & 63))) $((0x80 | (_ue_c & 63)))
            fi
            _ue_f+=$_ue_n
        elif [[ $_ue_s =~ $_ue_copies ]]; then
            _ue_c=${BASH_REMATCH[1]} _ue_n=${BASH_REMATCH[2]} _ue_s=${BASH_REMATCH[3]}
            [ "$_ue_c" = '\' ] && _ue_c='\\'
            for ((_ue_i = 0; _ue_i < _ue_n; _ue_i++)); do _ue_f+=$_ue_c; done
        else # a backslash or a < that starts no escape, or \\: itself
            [ "${_ue_s:0:2}" = '\\' ] && _ue_s=${_ue_s:1}
            if [ "${_ue_s:0:1}" = '\' ]; then _ue_f+='\\'; else _ue_f+=${_ue_s:0:1}; fi
            _ue_s=${_ue_s:1}
        fi
    done
    printf -v "$1" '%b' "$_ue_f"
}

# load_table FILE: the case lines of FILE into the array rows, and its mapping sections
# into mappings, by "SECTION FAULTS"; a table that repeats an ID stops the suite.
load_table() {
    local line section='' key value id
    local -A seen=()
    rows=()
    mappings=()
    while IFS= read -r line || [ -n "$line" ]; do
        [[ $line =~ ^[[:space:]]*(#.*)?$ ]] && continue
        if [[ $line =~ ^\[([a-z0-9-]+)\] ]]; then
            section=${BASH_REMATCH[1]}
        elif [ -n "$section" ]; then
            trim_into key "${line%%=*}"
            trim_into value "${line#*=}"
            mappings["$section $key"]=$value
        else
            trim_into id "${line%%|*}"
            if [ -n "${seen[$id]:-}" ]; then
                echo "FAIL: $1 has the ID $id twice"
                exit 1
            fi
            seen[$id]=1
            rows+=("$line")
        fi
    done <"$1"
}

# split_row ROW NAME...: the fields of ROW, trimmed, into the variables named.
split_row() {
    local _row=$1 _i=0 _name
    local -a _parts
    shift
    IFS='|' read -r -a _parts <<<"$_row"
    for _name in "$@"; do
        trim_into "$_name" "${_parts[_i]:-}"
        _i=$((_i + 1))
    done
}

# case_fields ROW: a row of cases.txt into c_id c_tags c_before c_args c_status c_messages
# c_after, and its arguments into the array c_argv: each unescaped, "" an empty one, with
# the runner's separator.
case_fields() {
    local word arg
    local -a words
    split_row "$1" c_id c_tags c_before c_args c_status c_messages c_after
    c_argv=()
    read -r -a words <<<"$c_args"
    for word in "${words[@]}"; do
        if [ "$word" = '""' ]; then
            arg=
        else
            unescape arg "$word"
        fi
        c_argv+=("${arg//\//$separator}")
    done
}

# fault_fields ROW: a row of faults.txt into c_id c_tags c_faults c_model c_status
# c_messages c_after.
fault_fields() {
    split_row "$1" c_id c_tags c_faults c_model c_status c_messages c_after
}

# runner_has TAGS: true when the runner has every one of TAGS (a case on a screen has
# screen_tags as well).
runner_has() {
    local tag have=" $runner_tags "
    [[ " $1 " == *" screen "* ]] && have+=" $screen_tags "
    for tag in $1; do
        [[ $have == *" $tag "* ]] || return 1
    done
}

# lookup SECTION WORDS: the plan of SECTION for WORDS (a word, or a group made as one),
# into found; a word with a number, as K in disk-full:K, also finds the line with %.
lookup() {
    local key="$1 $2"
    if [ -n "${mappings[$key]+set}" ]; then
        found=${mappings[$key]}
        return 0
    fi
    [[ $2 =~ ^([^ ]+):([0-9]+)$ ]] || return 1
    key="$1 ${BASH_REMATCH[1]}:%"
    [ -n "${mappings[$key]+set}" ] || return 1
    found=${mappings[$key]//%/${BASH_REMATCH[2]}}
}

# fault_plan SECTION: the plan of the injector SECTION for the case's faults (c_faults),
# into plan; false when the section has no line for one of them.
fault_plan() {
    local word words
    words=$(echo $c_faults)
    plan=
    if lookup "$1" "$words"; then
        plan=$found
        return 0
    fi
    for word in $words; do
        lookup "$1" "$word" || return 1
        plan+=${plan:+ }$found
    done
}

# seed_faults SECTION DIR: for each case of faults.txt that the runner has the tags of and
# SECTION a plan for, its model copied into DIR as PLAN-ID.3d (a file system that plays
# faults by a file's name, up to the first - or ., plays them on it); the rows in played.
seed_faults() {
    local row
    load_table "$tests_dir/faults.txt"
    played=()
    for row in "${rows[@]}"; do
        fault_fields "$row"
        runner_has "$c_tags" && fault_plan "$1" || continue
        cp "$fixtures/$c_model" "$2/$plan-$c_id.3d"
        played+=("$row")
    done
}

# host_name VAR NAME: the file NAME of a table (escapes and all) as the runner makes it,
# into VAR.
host_name() {
    local _n
    unescape _n "$2"
    [ "$upper_names" = yes ] && _n=${_n^^}
    printf -v "$1" '%s' "$_n"
}

# holds FILE FIXTURE: FILE has the bytes of the fixture, read to its end (not to the size
# a file system reports).
holds() {
    dd if="$1" bs=64k status=none | cmp -s - "$fixtures/$2"
}

# make_files FILES: the files of a case (NAME=WHAT ..., as cases.txt says) in the current
# folder. Folders are made by make_dir NAME and +held by hold_file NAME, which a runner
# may define (release_files ends the holds).
make_dir() { mkdir -p "$1"; }
hold_file() { echo "FAIL: this runner cannot hold $1"; exit 1; }
release_files() { :; }
make_files() {
    local item name what mods mod
    local -a items
    read -r -a items <<<"$1"
    for item in "${items[@]}"; do
        host_name name "${item%%=*}"
        what=${item#*=} mods=
        if [[ $what == *+* ]]; then
            mods=${what#*+} what=${what%%+*}
        fi
        [[ $name == */* ]] && make_dir "${name%/*}"
        case $what in
        dir) make_dir "$name" ;;
        fifo) mkfifo "$name" ;;
        link:*) ln -s "${what#link:}" "$name" ;;
        *)
            if [ ! -f "$fixtures/$what" ]; then
                echo "FAIL: no fixture $what"
                exit 1
            fi
            cp "$fixtures/$what" "$name"
            ;;
        esac
        for mod in ${mods//+/ }; do
            case $mod in
            old) touch -h -d "$old_time" "$name" ;;
            ro) chmod 444 "$name" ;;
            held) hold_file "$name" ;;
            *) echo "FAIL: no such mark +$mod"; exit 1 ;;
            esac
        done
    done
}

# check_files LABEL FILES: the files after a case (NAME=WHAT ...), in the current folder.
check_files() {
    local label=$1 item name what mods mod
    local -a items
    read -r -a items <<<"$2"
    for item in "${items[@]}"; do
        host_name name "${item%%=*}"
        what=${item#*=} mods=
        if [[ $what == *+* ]]; then
            mods=${what#*+} what=${what%%+*}
        fi
        if [ "$what" = none ]; then
            check "$label: no ${item%%=*}" not test -e "$name" -o -L "$name"
        else
            check "$label: ${item%%=*} as $what" holds "$name" "$what"
        fi
        runner_has mtime || continue
        for mod in ${mods//+/ }; do
            case $mod in
            old) check "$label: ${item%%=*} keeps its time" is_old "$name" ;;
            new) check "$label: ${item%%=*} written" not is_old "$name" ;;
            esac
        done
    done
}

# expect_messages FILE MESSAGES [NAME]: the console text of the pairs of MESSAGES (as
# expect_output), * standing for NAME; on a screen in screen_encoding and screen_crlf.
expect_messages() {
    local file=$1 message arg i encoding=$encoding crlf=$crlf
    local -a words expected=()
    if [[ " ${c_tags:-} " == *" screen "* ]]; then
        encoding=${screen_encoding:-$encoding} crlf=${screen_crlf:-$crlf}
    fi
    read -r -a words <<<"$2"
    for ((i = 0; i + 1 < ${#words[@]}; i += 2)); do
        message=${words[i]}
        case ${words[i + 1]} in
        -) arg= ;;
        '*') arg=${3:-} ;;
        *) unescape arg "${words[i + 1]}"; arg=${arg//\//$separator} ;;
        esac
        expected+=("${!message}" "$arg")
    done
    expect_output "$file" "${expected[@]}"
}

# check_case LABEL OUT STATUS [WANT]: the output (the file OUT), the status and the files
# after of the case of case_fields or fault_fields, in the current folder; WANT in place of
# the row's status, and for a fault case the model's name (the * of its messages) in
# model_name, and its file in model_file where that is another name.
check_case() {
    local label=$1 want=${4:-$c_status}
    expect_messages "$work/want.out" "$c_messages" "${model_name:-}"
    check "$label: messages" same "$2" "$work/want.out"
    check "$label: status $want" is "$3" "$want"
    if [ -n "${model_name:-}" ]; then
        [ "$c_after" = - ] || check "$label: the model as $c_after" holds "${model_file:-$model_name}" "$c_after"
    else
        check_files "$label" "$c_after"
    fi
}

# run_cases [LABEL]: every case of cases.txt that the runner has the tags for, each in a
# folder of its own (cases/ID): its files made, the tool run by run_case ARGS... (the
# runner's: the output into the file out, the exit status into status), the holds
# released, then its output, status and files checked.
run_cases() {
    local row label=${1:+$1 }
    load_table "$tests_dir/cases.txt"
    model_name=
    for row in "${rows[@]}"; do
        case_fields "$row"
        runner_has "$c_tags" || continue
        mkdir -p "$work/cases/$c_id" && cd "$work/cases/$c_id" || exit 1
        make_files "$c_before"
        run_case "${c_argv[@]}"
        release_files
        check_case "$label$c_id" out "$status"
        cd "$work" || exit 1
    done
}

# write_outputs DIR: for each case of cases.txt, what it must print, as a page shows it
# (UTF-8, line feeds, / between folders), in DIR/ID.
write_outputs() {
    local row encoding=utf-8 crlf=no separator=/ c_tags=
    mkdir -p "$1"
    load_table "$tests_dir/cases.txt"
    for row in "${rows[@]}"; do
        case_fields "$row"
        c_tags=
        expect_messages "$1/$c_id" "$c_messages"
    done
}

# summary NAME: the closing line, and the status of the suite.
summary() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
