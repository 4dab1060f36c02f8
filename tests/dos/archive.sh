#!/usr/bin/env bash
# The MS-DOS release archive as a user gets it: its names are DOS's 8.3, its texts
# Shift_JIS with CR LF, and the FCW.COM it holds turns the sample cube over in DOSBox.
# usage: archive.sh ZIP
set -u
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$here/cases.sh"
enter_scratch
mkdir archive && cd archive || exit 1

cmake -E tar xf "$zip"
check "archive: FCW.COM, FCW.HTM, FCW.TXT and LICENSE.TXT" is "$(ls | tr '\n' ' ')" "FCW.COM FCW.HTM FCW.TXT LICENSE.TXT "
check "FCW.HTM: the web page, with the tool in it" grep -q "WebAssembly.compile" FCW.HTM
for f in *; do
    check "$f: an 8.3 name in capitals" bash -c '[[ $1 =~ ^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]]' _ "$f"
done
for f in FCW.TXT LICENSE.TXT; do
    check "$f: Shift_JIS" bash -c "iconv -f CP932 -t UTF-8 '$f' >/dev/null"
    check "$f: every line ends in CR LF" is "$(grep -c $'[^\r]$' "$f")" 0
done
iconv -f CP932 -t UTF-8 FCW.TXT >fcw.txt.utf8
for m in 使い方 処理します 読み込みました 壊れています 表裏反転しました 書き込みました 成功しました 元に戻しました 元に戻せませんでした; do
    check "FCW.TXT: the message with $m" grep -q "$m" fcw.txt.utf8
done
check "FCW.TXT: written for its readers, with no note on how the repository keeps it" not grep -q "UTF-8" fcw.txt.utf8
rm -f fcw.txt.utf8

cp "$top/examples/cube.3d" CUBE.3D
printf '%s\r\n' "@ECHO OFF" "FCW CUBE > CUBE.OUT" "EXIT" >RUN.BAT
dosbox RUN.BAT
expect_output want "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
check "the archive's FCW.COM in DOSBox: messages" same CUBE.OUT want
check "the archive's FCW.COM in DOSBox: the cube turned over" not same CUBE.3D "$top/examples/cube.3d"

summary "MS-DOS archive"
