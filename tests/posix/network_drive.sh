#!/usr/bin/env bash
# Runs the built fcw on the test file system of testfs.cpp, which behaves as some network
# and virtual file systems do: one file reports a size of 0 while it holds data, another
# rejects its writes at the close, others store part of a write and fail it, and one
# cannot be locked.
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
fat=$work/fat
cleanup() {
    fusermount3 -u "$fat" 2>/dev/null
    fusermount3 -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null
    [ -n "${fs_pid:-}" ] && wait "$fs_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir seed "$mnt"
cp sample.bin seed/ZERO.3d
cp sample.bin seed/CLOSE.3d
cp sample.bin seed/PLAIN.3d
cp sample.bin seed/NOLOCK.3d
cp sample.bin seed/DROPS.3d
repeat sample.bin 800 >big.bin   # 48,000 bytes
repeat turned.bin 800 >big.turned
cp big.bin seed/PARTIAL.3d
cp big.bin seed/BROKEN.3d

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

# A write that stores its first 20,000 bytes and fails: it reported nothing written, yet
# the whole image goes back, and the file is read again to say so.
"$fcw" PARTIAL >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" PARTIAL.3d "$M5" 48000 "$M7" 1600 "$M8" 0 "$M10" ""
check "a write stores part and fails: M8 with 0, then M10" same "$work/out" "$work/want"
check "a write stores part and fails: status 1" is "$status" 1
dd if=PARTIAL.3d of="$work/partial.after" bs=64k status=none
check "a write stores part and fails: the file is as it was" same "$work/partial.after" "$work/big.bin"

# The same, and then no write goes through: the file is not put back, and M11 says so.
"$fcw" BROKEN >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" BROKEN.3d "$M5" 48000 "$M7" 1600 "$M8" 0 "$M11" ""
check "a write stores part and fails, then every write: M11" same "$work/out" "$work/want"
check "a write stores part and fails, then every write: status 1" is "$status" 1
dd if=BROKEN.3d of="$work/broken.after" bs=64k status=none
{ head -c 20000 "$work/big.turned"; tail -c +20001 "$work/big.bin"; } >"$work/broken.want"
check "a write stores part and fails, then every write: 20,000 bytes turned" same "$work/broken.after" "$work/broken.want"

# Writes reported done and never stored, on a file system whose pages stay cached from
# one open to the next: the stored pages are dropped from the cache before the file is
# read again, so what is read is what the file system holds.
"$fcw" DROPS >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" DROPS.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M10" ""
check "writes dropped, pages cached: no success, M10" same "$work/out" "$work/want"
check "writes dropped, pages cached: status 1" is "$status" 1

# A file system with no locks at all: the run goes on without one.
"$fcw" NOLOCK >"$work/out"
status=$?
expect_output "$work/want" "$M1" "" "$M4" NOLOCK.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "no locks on the file system: the run goes on" same "$work/out" "$work/want"
check "no locks on the file system: turned over" same NOLOCK.3d "$work/turned.bin"

cd "$work" || exit 1

# fusefat (FAT images through FUSE) loses a write to a small file (here, under 4 KB) that
# follows a read on the same handle, and its flush reports success: the file read again through a handle of its own shows
# the loss, so the run is not called a success, and the file holds its original bytes.
mount_fat() {
    fusefat -o rw+ fat.img "$fat" >>fusefat.log 2>&1
    for _ in $(seq 100); do mountpoint -q "$fat" && return 0; sleep 0.05; done
    return 1
}
mkdir "$fat"
truncate -s 4M fat.img
mkfs.fat fat.img >/dev/null 2>&1
check "fusefat mounts a FAT image" mount_fat
cp sample.bin "$fat/MODEL.3D"
fusermount3 -u "$fat"
mount_fat
"$fcw" "$fat/MODEL.3D" >out
status=$?
expect_output want "$M1" "" "$M4" "$fat/MODEL.3D" "$M5" 60 "$M7" 2 "$M8" 60 "$M10" ""
check "fusefat drops the write-back: no success, M10" same out want
check "fusefat drops the write-back: status 1" is "$status" 1
fusermount3 -u "$fat"
mount_fat
check "fusefat drops the write-back: the file is as it was, mounted again" same "$fat/MODEL.3D" sample.bin
fusermount3 -u "$fat"

summary "network drive ($encoding)"
