#!/usr/bin/env bash
# Runs the built fcw on the test file system of testfs.cpp, which behaves as some network
# and virtual file systems do, on the fault cases of tests/faults.txt that it can play
# (a file reports a size of 0 while it holds data, rejects its writes at the close, stores
# part of a write and fails it, drops writes, fails a flush, cannot be locked, ...); then
# on Debian's fusefat, which drops a write-back.
# usage: network_drive.sh FCW TESTFS ENCODING MAP_FILE
set -u
fcw=$(realpath "$1")
testfs=$(realpath "$2")
encoding=${3:-utf-8}
map_file=$(realpath "$4")
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch
runner_tags=readback
mnt=$work/mnt
fat=$work/fat
at_exit 'cd "$work"; fusermount3 -u "$fat" 2>/dev/null
         fusermount3 -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null
         [ -n "${fs_pid:-}" ] && wait "$fs_pid" 2>/dev/null'

# Each case's model on the file system, named KIND-ID.3d: its kind (the file of testfs.cpp
# that plays the fault) is the plan of the case's faults in [testfs].
mkdir seed "$mnt"
seed_faults testfs seed

"$testfs" seed "$mnt" -f -s 2>fs.log &
fs_pid=$!
for _ in $(seq 100); do
    mountpoint -q "$mnt" && break
    sleep 0.05
done
check "the test file system is mounted ($(cat fs.log))" mountpoint -q "$mnt"
cd "$mnt" || exit 1
while next_case; do
    if [ "$plan" = ZERO ]; then
        check "$c_id: the file system reports size 0" is "$(stat -c %s "$model_name")" 0
    fi
    timeout 60 "$fcw" "$model_name" >"$work/out"
    status=$?
    check_case "$c_id" "$work/out" "$status"
done

# Without /proc (a chroot, a container; here a mount namespace where it is hidden, as
# root) the cases whose file system drops or keeps apart what the run wrote: read again
# through a handle of its own all the same (the kernel's handle of the file), never
# through the one that wrote, which shows what it wrote.
without_proc=(unshare -m bash -c 'mount -t tmpfs none /proc && exec "$@"' _)
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    rewind_table
    while next_case; do
        [[ " $c_tags " == *" readback "* ]] || continue
        cp "$work/seed/$model_name" "$work/copy" && cp "$work/copy" "$model_name"
        timeout 60 "${without_proc[@]}" "$fcw" "$model_name" >"$work/out"
        status=$?
        check_case "$c_id without /proc" "$work/out" "$status"
    done
fi

# A file that drops its writes, mapped into memory by another program: the pages it maps
# stay in the cache whatever the run advises, so only a read past the cache (O_DIRECT)
# shows what the file system holds.
rewind_table
while next_case; do
    [ "$plan" = DROPS ] || continue
    rm -f "$work/mapped"
    "$map_file" "$model_name" "$work/mapped" &
    mapper=$!
    for _ in $(seq 100); do [ -e "$work/mapped" ] && break; sleep 0.02; done
    timeout 60 "$fcw" "$model_name" >"$work/out"
    status=$?
    check_case "$c_id, mapped by another program" "$work/out" "$status"
    kill "$mapper" 2>/dev/null
    wait "$mapper" 2>/dev/null
done
cd "$work" || exit 1

# Standard output a file of another file system with the same number as the model (two
# test file systems, each numbering its files from 2 as they are first looked up): the
# same inode on another device is another file, and the run goes on, its messages there.
mkdir "$work/seed-a" "$work/seed-b" "$work/mnt-a" "$work/mnt-b"
cp sample.bin "$work/seed-a/MODEL.3d"
: >"$work/seed-b/LOG.txt"
"$testfs" "$work/seed-a" "$work/mnt-a" -f -s 2>/dev/null &
fs_a=$!
"$testfs" "$work/seed-b" "$work/mnt-b" -f -s 2>/dev/null &
fs_b=$!
at_exit "fusermount3 -u '$work/mnt-a' 2>/dev/null; fusermount3 -u '$work/mnt-b' 2>/dev/null; wait $fs_a $fs_b 2>/dev/null"
for _ in $(seq 100); do mountpoint -q "$work/mnt-a" && mountpoint -q "$work/mnt-b" && break; sleep 0.05; done
check "another file system's file of the same number: so numbered" \
    is "$(stat -c %i "$work/mnt-a/MODEL.3d")" "$(stat -c %i "$work/mnt-b/LOG.txt")"
(cd "$work/mnt-a" && "$fcw" MODEL) >>"$work/mnt-b/LOG.txt"
status=$?
expect_output want "$M1" "" "$M4" MODEL.3d "$M5" 60 "$M7" 2 "$M8" 60 "$M9" ""
check "standard output another file system's file of the same number: the messages there" same "$work/mnt-b/LOG.txt" want
check "standard output another file system's file of the same number: status 0" is "$status" 0
check "standard output another file system's file of the same number: turned over" same "$work/mnt-a/MODEL.3d" turned.bin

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
# The same without /proc: the run has no handle of /proc/self/fd to read again through.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
    "${without_proc[@]}" "$fcw" "$fat/MODEL.3D" >out
    status=$?
    check "fusefat drops the write-back, without /proc: no success, M10" same out want
    check "fusefat drops the write-back, without /proc: status 1" is "$status" 1
    fusermount3 -u "$fat"
    mount_fat
    check "fusefat drops the write-back, without /proc: the file is as it was" same "$fat/MODEL.3D" sample.bin
fi
fusermount3 -u "$fat"

summary "network drive ($encoding)"
