#!/usr/bin/env bash
# The Windows release archive as a user gets it: one folder named as the archive, holding
# fcw.exe, stripped, README.txt and LICENSE.txt with CR LF, and the web page; the fcw.exe
# it holds turns the sample cube over under Wine.
# usage: archive.sh ZIP
set -u
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
encoding=shift_jis crlf=yes
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"

folder=$(basename "$zip" .zip)
mkdir "$work/files"
cd "$work/files" || exit 1
cmake -E tar xf "$zip"
check "archive: one folder, $folder" is "$(ls)" "$folder"
cd "$folder" || exit 1
check "archive: fcw.exe, fcw.html, LICENSE.txt and README.txt in $folder" \
    is "$(find . | LC_ALL=C sort | tr '\n' ' ')" ". ./LICENSE.txt ./README.txt ./fcw.exe ./fcw.html "
check "fcw.html: the web page, with the tool in it" grep -q "WebAssembly.compile" fcw.html
for f in README.txt LICENSE.txt; do
    check "$f: every line ends in CR LF" is "$(grep -c $'[^\r]$' "$f")" 0
done
# Older Notepads read a text without a byte-order mark in the ANSI code page, and its
# Japanese comes out garbled.
check "README.txt: a UTF-8 byte-order mark" is "$(head -c 3 README.txt | od -An -tx1 | tr -d ' ')" efbbbf
check "README.txt: the PowerShell loop" grep -q 'Get-ChildItem \*.3d | ForEach-Object { fcw $_.Name }' README.txt

# Linked stripped: no debug sections and no symbol table.
check "fcw.exe: no debug sections" not grep -q '\.debug' <(x86_64-w64-mingw32-objdump -h fcw.exe)
check "fcw.exe: no symbols" grep -q '^no symbols' <(x86_64-w64-mingw32-objdump -t fcw.exe)

cp "$top/examples/cube.3d" CUBE.3d
"$loader" wineboot --init >"$work/wineboot.log" 2>&1
timeout 60 "$loader" fcw.exe CUBE >out 2>/dev/null
expect_output want "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
check "the archive's fcw.exe under Wine: messages" same out want
check "the archive's fcw.exe under Wine: the cube turned over" not same CUBE.3d "$top/examples/cube.3d"

summary "Windows archive"
