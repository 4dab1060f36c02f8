# Shared by the end-to-end suites: the expected messages, checks, and record builders.
# Source it; set encoding (utf-8 or shift_jis) and crlf (yes or no) before expect_output.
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

# enter_scratch: a folder of the suite's own (work), removed when the suite ends, holding
# the sample model and its turned form (sample.bin, turned.bin); the suite runs in it.
enter_scratch() {
    work=$(mktemp -d)
    chmod 755 "$work" # open to the user a test drops to
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    sample >sample.bin
    sample_turned >turned.bin
}

same() { cmp -s "$1" "$2"; }
is() { [ "$1" = "$2" ]; }
not() { ! "$@"; }

# repeat FILE COUNT: COUNT copies of FILE, built by doubling.
repeat() {
    local n=$2
    cp "$1" repeat.part
    : >repeat.out
    while [ "$n" -gt 0 ]; do
        [ $((n & 1)) = 1 ] && cat repeat.part >>repeat.out
        cat repeat.part repeat.part >repeat.next && mv repeat.next repeat.part
        n=$((n >> 1))
    done
    cat repeat.out
    rm -f repeat.part repeat.out
}

# Cases for the suites that run the tool one command at a time. Each suite defines
# run ARGS..., which leaves the output in the file out and the exit status in status,
# and has the sample in sample.bin and turned.bin.
old_time='2001-02-03 04:05:06'
is_old() { [ "$(stat -c %Y "$1")" = "$(date -d "$old_time" +%s)" ]; }

empty_file_case() { # an empty file: no write reaches it, so its time stays
    : >EMPTY.3d
    touch -d "$old_time" EMPTY.3d
    run EMPTY
    expect_output want "$M1" "" "$M4" EMPTY.3d "$M5" 0 "$M7" 0 "$M8" 0 "$M9" ""
    check "empty file: messages" same out want
    check "empty file: status 0" is "$status" 0
    check "empty file: modification time kept" is_old EMPTY.3d
}

over_the_limit_case() { # 4,000 records are turned over, the rest stays as it was
    repeat sample.bin 800 >BIG.3d
    repeat turned.bin 800 >big.want
    { sample; rec 0x7A7A 1 1 1; } >>BIG.3d
    { sample; rec 0x7A7A 1 1 1; } >>big.want
    run BIG.3d
    expect_output want "$M1" "" "$M4" BIG.3d "$M5" 48000 "$M7" 1600 "$M8" 48000 "$M9" ""
    check "over 48,000 bytes: messages" same out want
    check "over 48,000 bytes: head turned, tail kept" same BIG.3d big.want
}

corrupt_file_case() { # a corrupt file keeps every byte and its time
    { rec $S 1 2 3; rec $S 4 5 6; rec 0x0153 7 8 9; rec $S 1 1 1; } >BAD.3d
    cp BAD.3d bad.before
    touch -d "$old_time" BAD.3d
    run BAD
    expect_output want "$M1" "" "$M4" BAD.3d "$M5" 48 "$M6" ""
    check "corrupt file: messages" same out want
    check "corrupt file: status 1" is "$status" 1
    check "corrupt file: bytes kept" same BAD.3d bad.before
    check "corrupt file: time kept" is_old BAD.3d
}

# summary NAME: the closing line, and the status of the suite.
summary() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" = 0 ]
}
