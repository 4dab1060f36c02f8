#!/usr/bin/env bash
# The MS-DOS release archive as a user gets it: a FreeDOS package (APPINFO\FCW.LSM,
# BIN\FCW.COM, DOC\FCW\...), deflated, with DOS's 8.3 names and its texts Shift_JIS with
# CR LF; unpacked by Info-ZIP's unzip as onto C:\, its FCW.COM turns a model over in
# DOSBox, found on the PATH as an installed package leaves it.
# usage: archive.sh ZIP
set -u
zip=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
# shellcheck source=tests/dos/cases.sh
source "$here/cases.sh"
fcw_version=$(python3 "$top/scripts/platforms.py" version) || exit 1
enter_scratch

check "FCW.ZIP: the package's name" is "$(basename "$zip")" FCW.ZIP
entries="APPINFO/FCW.LSM BIN/FCW.COM DOC/FCW/FCW.HTM DOC/FCW/FCW.TXT DOC/FCW/LICENSE.TXT"
check "FCW.ZIP: its entries" is "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" "$entries "
# unzip -lv: length, method, size, ratio, date, time, CRC, name.
unzip -lv "$zip" | awk '$8 ~ /\// { print $2, $8 }' >methods
check "FCW.ZIP: every entry deflated" is "$(awk '$1 !~ /^Defl:/' methods)" ""
check "FCW.ZIP: an entry for each file" is "$(wc -l <methods)" 5
mkdir drive && unzip -q "$zip" -d drive
check "unzip: the files where DOS finds them" is "$(cd drive && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')" "$entries "
for f in $entries; do
    check "$f: an 8.3 name in capitals in each part" \
        bash -c '[[ $1 =~ ^([A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?/)*[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?$ ]]' _ "$f"
done
cd drive || exit 1
check "FCW.HTM: the web page, with the tool in it" grep -q "WebAssembly.compile" DOC/FCW/FCW.HTM
for f in APPINFO/FCW.LSM DOC/FCW/FCW.TXT DOC/FCW/LICENSE.TXT; do
    check "$f: Shift_JIS" bash -c 'iconv -f CP932 -t UTF-8 "$1" >/dev/null' _ "$f"
    check "$f: every line ends in CR LF" is "$(grep -c $'[^\r]$' "$f")" 0
done

# The description FDNPKG and FDINST read: Begin3, the fields in their order, End.
tr -d '\r' <APPINFO/FCW.LSM >../lsm
check "FCW.LSM: Begin3 to End, every field in its order" is "$(sed 's/:.*//' ../lsm | tr '\n' ' ')" \
    "Begin3 Title Version Entered-date Description Summary Keywords Author Maintained-by Primary-site Alternate-site Original-site Platforms Copying-policy End "
field() { sed -n "s/^$1: *//p" ../lsm; }
check "FCW.LSM: Title" is "$(field Title)" FCW
check "FCW.LSM: the project's version" is "$(field Version)" "$fcw_version"
# The date the archive gives its files.
check "FCW.LSM: Entered-date, the release's date" is "$(field Entered-date)" \
    "$(unzip -lv "$zip" | awk '$8 == "BIN/FCW.COM" { print $5 }')"
# Which is the date of the release in the project's changelog (its first entry's).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    released=$(sed -n 's/^ -- .*>  //p' "$here/../../debian/changelog" | head -n 1)
    check "FCW.LSM: Entered-date, the changelog's release date ($released)" is "$(field Entered-date)" \
        "$(date -u -d "$released" +%F)"
fi
for f in Description Summary Author Maintained-by Platforms Copying-policy; do
    check "FCW.LSM: $f given" not is "$(field "$f")" ""
done

iconv -f CP932 -t UTF-8 DOC/FCW/FCW.TXT >../fcw.txt.utf8
for m in 使い方 処理します 読み込みました 壊れています 表裏反転しました 書き込みました 成功しました 元に戻しました 元に戻せませんでした メモリが足りません; do
    check "FCW.TXT: the message with $m" grep -q "$m" ../fcw.txt.utf8
done
check "FCW.TXT: written for its readers, with no note on how the repository keeps it" not grep -q "UTF-8" ../fcw.txt.utf8
check "FCW.TXT: how to install the package" grep -q 'FDINST INSTALL FCW.ZIP' ../fcw.txt.utf8

mkdir MODELS
cp "$fixtures/sample" MODELS/CAR.3D
printf '%s\r\n' "@ECHO OFF" "SET PATH=C:\\BIN" "CD MODELS" "FCW CAR > CAR.OUT" "EXIT" >RUN.BAT
dosbox RUN.BAT
expect_output want "$M1" "" "$M4" CAR.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "the package's FCW.COM in DOSBox, on the PATH: messages" same MODELS/CAR.OUT want
check "the package's FCW.COM in DOSBox: the model turned over" same MODELS/CAR.3D "$fixtures/turned"

summary "MS-DOS package"
