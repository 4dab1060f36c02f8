#!/usr/bin/env bash
# Runs the built fcw on the test file system of testfs.cpp, which behaves as some network
# and virtual file systems do: one file reports a size of 0 while it holds data, another
# rejects its writes at the close.
# usage: network_drive.sh FCW TESTFS ENCODING
set -u
fcw=$(realpath "$1")
testfs=$(realpath "$2")
encoding=${3:-utf-8}
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/lib.sh"
enter_scratch
mnt=$work/mnt
cleanup() {
    fusermount3 -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null
    [ -n "${fs_pid:-}" ] && wait "$fs_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir seed "$mnt"
cp sample.bin seed/ZERO.3d
cp sample.bin seed/CLOSE.3d
cp sample.bin seed/PLAIN.3d

"$testfs" seed "$mnt" -f -s 2>fs.log &
fs_pid=$!
for _ in $(seq 100); do
    mountpoint -q "$mnt" && break
    sleep 0.05
done
check "the test file system is mounted ($(cat fs.log))" mountpoint -q "$mnt"
cd "$mnt" || exit 1

check "ZERO.3d: the file system reports size 0" is "$(stat -c %s ZERO.3d)" 0
"$fcw" ZERO >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" ZERO.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "size reported as 0: read to the end all the same" same "$work/out" "$work/want"
check "size reported as 0: status 0" is "$status" 0
# cmp would take the reported size at its word; dd reads to the end.
dd if=ZERO.3d of="$work/zero.after" bs=64k status=none
check "size reported as 0: turned over" same "$work/zero.after" "$work/turned.bin"

"$fcw" CLOSE >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" CLOSE.3d "$M5" 60 "$M7" 2 "$M8" 60
check "write rejected at the close: no M9" same "$work/out" "$work/want"
check "write rejected at the close: status 1" is "$status" 1

"$fcw" PLAIN >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" PLAIN.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "a plain file there: messages" same "$work/out" "$work/want"
check "a plain file there: turned over" same PLAIN.3d "$work/turned.bin"

cd "$work" || exit 1
summary "network drive ($encoding)"
