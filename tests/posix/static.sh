#!/usr/bin/env bash
# The static Linux build's binary is one file that needs nothing else: no dynamic section
# and no program interpreter (readelf), an executable of its own (not a shared object),
# at most 32 KB; it turns the sample cube over in a root that holds nothing but it and
# the model, as in a container FROM scratch; and a run asks the system for no memory (no
# brk or mmap under strace: valgrind cannot count a static binary's allocations), and it
# makes at most 30 system calls, its start and exit included.
# usage: static.sh FCW
set -u
fcw=$(realpath "$1")
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
enter_scratch
top=$(cd "$tests_dir/.." && pwd)
expect_output cube.out "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""

readelf -d "$fcw" >dynamic 2>&1
check "readelf -d: There is no dynamic section ($(head -c 200 dynamic | tr '\n' ' '))" \
    grep -q -x 'There is no dynamic section in this file.' dynamic
check "readelf -h: an executable (EXEC), not a shared object" \
    grep -q -E '^ +Type: +EXEC ' <(readelf -h "$fcw")
check "readelf -l: no program interpreter" not grep -q INTERP <(readelf -l -W "$fcw")
size=$(stat -c %s "$fcw")
check "at most 32 KB (32,768 bytes): $size" test "$size" -le 32768

# A root with nothing in it but the program and the model: no /lib, no loader, no /proc.
mkdir -p root
cp "$fcw" root/fcw
cp "$top/examples/cube.3d" root/CUBE.3d
if [ "$(id -u)" = 0 ]; then
    enter=(chroot root)
else
    enter=(unshare -r chroot root)
fi
if "${enter[@]}" /fcw CUBE >out 2>err; then status=0; else status=$?; fi
if [ "$status" = 0 ] || [ -s out ]; then
    check "in an empty root: messages" same out cube.out
    check "in an empty root: status 0" is "$status" 0
    check "in an empty root: the cube turned over" not same root/CUBE.3d "$top/examples/cube.3d"
else
    echo "skipped: no chroot here ($(head -c 200 err))"
fi

# No memory asked of the system: musl's start-up keeps its thread data in the binary,
# and the tool allocates nothing.
cp "$top/examples/cube.3d" CUBE.3d
strace -f -qq -o memory -e trace=brk,mmap,mremap,munmap "$fcw" CUBE >out
status=$?
check "strace: a run (status $status)" is "$status" 0
check "strace: no brk, mmap, mremap or munmap ($(head -c 200 memory | tr '\n' ' '))" not test -s memory
check "strace: the cube turned over" same out cube.out

# Every system call a run on the cube makes, standard output a pipe: at most 30, each
# named in HACKING.md with what it buys.
cp "$top/examples/cube.3d" CUBE.3d
strace -f -c -o calls "$fcw" CUBE | cat >out
# The total line: % time, seconds, usecs/call, calls, [errors,] "total".
calls=$(awk '$NF == "total" { print $4 }' calls)
check "strace -c: the cube turned over" same out cube.out
check "strace -c: at most 30 system calls a run ($calls: $(awk 'NR > 2 && $NF != "total" && $NF !~ /^-/ { printf "%s ", $NF }' calls))" \
    test "${calls:-99}" -le 30

summary "static binary"
