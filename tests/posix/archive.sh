#!/usr/bin/env bash
# The static Linux build's release archive as a user gets it, unpacked by tar: fcw, its
# man page, README.md and LICENSE, nothing else; the program executable and the build's
# own bytes, the texts the sources' as they are (line feeds, not CR LF); and the fcw it
# holds turns the sample cube over.
# usage: archive.sh TAR.GZ FCW
set -u
archive=$(realpath "$1")
fcw=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
enter_scratch

mkdir files
tar -xzf "$archive" -C files
check "archive: fcw, fcw.1, LICENSE and README.md" is "$(cd files && ls | tr '\n' ' ')" "LICENSE README.md fcw fcw.1 "
check "archive: nothing but them, no folder" is "$(tar -tzf "$archive" | sort | tr '\n' ' ')" "LICENSE README.md fcw fcw.1 "
check "fcw: executable" test -x files/fcw
check "fcw: the build's own" same files/fcw "$fcw"
for pair in fcw.1=doc/fcw.1 README.md=README.md LICENSE=LICENSE; do
    check "${pair%%=*}: not executable" not test -x "files/${pair%%=*}"
    check "${pair%%=*}: $top's ${pair#*=}, byte for byte" same "files/${pair%%=*}" "$top/${pair#*=}"
done
check "the texts: no CR" not grep -q $'\r' files/fcw.1 files/README.md files/LICENSE

cp "$top/examples/cube.3d" files/CUBE.3d
(cd files && ./fcw CUBE >../out)
status=$?
expect_output want "$M1" "" "$M4" CUBE.3d "$M5" 312 "$M7" 6 "$M8" 312 "$M9" ""
check "the archive's fcw: messages" same out want
check "the archive's fcw: status 0" is "$status" 0
check "the archive's fcw: the cube turned over" not same files/CUBE.3d "$top/examples/cube.3d"

summary "Linux archive"
